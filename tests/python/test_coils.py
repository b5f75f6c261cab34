"""The coils MNE-Python sees: a MEG channel of several coils gets a coil type
of its geometry, whose definitions megread.use_coil_def gives MNE's forward
modelling; a channel of one coil stays a point magnetometer."""

import os
import stat
import subprocess
import sys

import mne
import numpy as np
import pytest
from mne.io.constants import FIFF
from mne.viz._3d import _ch_pos_in_coord_frame

import megread
from conftest import data_file
from megread._coils import TYPE_BASE, TYPE_SPAN, coil_def_text, place_coils

# The sensors of coils.raw that share a geometry, by the start of their labels.
GEOMETRIES = ["AX50_", "AX30_", "AX2ND", "PL16_", "FACING", "TILT", "REF_"]


def read_coils():
    return megread.read_raw(data_file("coils.raw"), verbose=False)


def header_coils(ch):
    """Positions (m), unit orientations and weights of a header channel's
    coils."""
    coils = ch["pos"][: ch["ncoils"]]
    r = np.array([c["r_s"]["comp"] for c in coils], float) / 1000
    u = np.array([c["u_s"]["comp"] for c in coils], float)
    return r, u / np.linalg.norm(u, axis=1, keepdims=True), np.asarray(ch["wgt"][: ch["ncoils"]], float)


def point_magnetometers(raw):
    """An info of one point magnetometer at every coil of every MEG channel,
    and for each channel the rows of its coils and their weights."""
    names, locs, rows = [], [], []
    for name, ch in zip(raw.ch_names, raw.header["ch"]):
        if ch["type"] not in (2, 8):
            continue
        r, u, w = header_coils(ch)
        first = len(names)
        for k in range(len(w)):
            ex = np.cross([0.0, 0.0, 1.0] if abs(u[k][2]) < 0.9 else [1.0, 0.0, 0.0], u[k])
            ex /= np.linalg.norm(ex)
            locs.append(np.concatenate([r[k], ex, np.cross(u[k], ex), u[k]]))
            names.append(f"{name}.{k}")
        rows.append((name, np.arange(first, len(names)), w))
    info = mne.create_info(names, raw.info["sfreq"], "mag", verbose=False)
    for chan, loc in zip(info["chs"], locs):
        chan["loc"][:] = loc
        chan["coil_type"] = FIFF.FIFFV_COIL_POINT_MAGNETOMETER
    return info, rows


def sphere_forward(info):
    """The gain matrix of a few dipoles inside a sphere model, by channel
    name."""
    sphere = mne.make_sphere_model(r0=(0.0, 0.0, 0.0), head_radius=None, verbose=False)
    rr = np.array([[0.0, 0.0, 0.05], [0.03, -0.02, 0.04], [-0.04, 0.03, 0.02], [0.01, 0.05, -0.01]])
    nn = np.tile([0.0, 0.0, 1.0], (len(rr), 1))
    src = mne.setup_volume_source_space(pos=dict(rr=rr, nn=nn), verbose=False)
    fwd = mne.make_forward_solution(
        info, None, src, sphere, meg=True, eeg=False, ignore_ref=True, verbose=False
    )
    return dict(zip(fwd["sol"]["row_names"], fwd["sol"]["data"]))


def references_as_sensors(info):
    """A copy of `info` whose reference channels are MEG channels, which
    the forward solution has rows for."""
    info = info.copy()
    for chan in info["chs"]:
        if chan["kind"] == FIFF.FIFFV_REF_MEG_CH:
            chan["kind"] = FIFF.FIFFV_MEG_CH
    return info


def write_then_use(raw, tmp_path):
    path = os.path.join(tmp_path, "coil_def.dat")
    megread.write_coil_def(raw, path)
    assert os.listdir(tmp_path) == ["coil_def.dat"]
    return mne.forward.use_coil_def(path)


@pytest.mark.parametrize(
    "use",
    [
        lambda raw, tmp_path: megread.use_coil_def(raw),
        lambda raw, tmp_path: megread.use_coil_def(raw.header),
        write_then_use,
    ],
    ids=["raw", "header", "file"],
)
def test_forward_is_the_weighted_sum_over_the_coils(use, tmp_path):
    raw = read_coils()
    with use(raw, tmp_path):
        gain = sphere_forward(references_as_sensors(raw.info))
    points, rows = point_magnetometers(raw)
    at_coils = sphere_forward(points)
    at_coils = np.array([at_coils[name] for name in points.ch_names])
    assert sorted(gain) == sorted(name for name, _, _ in rows)
    for name, coils, weights in rows:
        summed = weights @ at_coils[coils]
        error = np.linalg.norm(gain[name] - summed) / np.linalg.norm(summed)
        assert error < 0.01, name
        if len(weights) > 1:  # where a point at the first coil is far off
            first = weights[0] * at_coils[coils[0]]
            assert np.linalg.norm(first - summed) / np.linalg.norm(summed) > 0.1, name


# A fresh interpreter that has only MNE, a FIF saved from the reader and
# the coil definitions written beside it: the gain of sphere_forward, saved
# to argv[3], and its rows; without the definitions, MNE's error.
FRESH_SESSION = """
import sys
import mne
import numpy as np

raw = mne.io.read_raw_fif(sys.argv[1], verbose=False)
for chan in raw.info["chs"]:
    if chan["kind"] == mne.io.constants.FIFF.FIFFV_REF_MEG_CH:
        chan["kind"] = mne.io.constants.FIFF.FIFFV_MEG_CH
sphere = mne.make_sphere_model(r0=(0.0, 0.0, 0.0), head_radius=None, verbose=False)
rr = np.array([[0.0, 0.0, 0.05], [0.03, -0.02, 0.04], [-0.04, 0.03, 0.02], [0.01, 0.05, -0.01]])
src = mne.setup_volume_source_space(pos=dict(rr=rr, nn=np.tile([0.0, 0.0, 1.0], (4, 1))), verbose=False)
try:
    mne.make_forward_solution(raw.info, None, src, sphere, eeg=False, ignore_ref=True, verbose=False)
except RuntimeError as error:
    print(error)
with mne.use_coil_def(sys.argv[2]):
    fwd = mne.make_forward_solution(raw.info, None, src, sphere, eeg=False, ignore_ref=True, verbose=False)
np.save(sys.argv[3], fwd["sol"]["data"])
print(",".join(fwd["sol"]["row_names"]))
"""


def test_a_saved_fif_gets_its_forward_model_in_a_fresh_session(tmp_path):
    raw = read_coils()
    fif, coils, gain = tmp_path / "coils_raw.fif", tmp_path / "coils.dat", tmp_path / "gain.npy"
    raw.save(fif, verbose=False)
    megread.write_coil_def(raw, coils)
    with megread.use_coil_def(raw):
        here = sphere_forward(references_as_sensors(raw.info))
    done = subprocess.run(
        [sys.executable, "-c", FRESH_SESSION, str(fif), str(coils), str(gain)],
        capture_output=True,
        text=True,
        check=True,
        env=dict(os.environ, PYTHONPATH=""),
    )
    refused, rows = done.stdout.splitlines()
    assert refused.startswith("Desired coil definition not found")
    rows = rows.split(",")
    assert sorted(rows) == sorted(here)
    # The same gain, but for the FIF's positions, which are float32.
    np.testing.assert_allclose(np.load(gain), np.array([here[name] for name in rows]), rtol=1e-5, atol=1e-12)


def test_coil_types_are_known_within_the_block_only():
    raw = read_coils()
    with pytest.raises(RuntimeError, match="coil definition not found"):
        sphere_forward(raw.info)
    with megread.use_coil_def(raw) as path:
        assert os.path.isfile(path)
        # What plot_alignment draws of the sensors: a shape for each.
        meg = raw.copy().pick_types(meg=True, ref_meg=True).info
        shapes = _ch_pos_in_coord_frame(meg, dict(meg=np.eye(4), head=np.eye(4)))[0]
        assert sorted(shapes) == sorted(meg.ch_names)
        assert all(len(triangles) >= 2 for _, triangles in shapes.values())
    assert not os.path.exists(path)
    with pytest.raises(TypeError, match="a Raw of megread.read_raw or a header of megread.read_header"):
        with megread.use_coil_def(raw.info):
            pass


def test_one_coil_type_per_geometry_and_loc_at_the_first_coil():
    raw = read_coils()
    mne_types = {int(coil["coil_type"]) for coil in mne.forward._make_forward._read_coil_defs(verbose=False)}
    types = {}
    for chan, ch in zip(raw.info["chs"], raw.header["ch"]):
        name = chan["ch_name"]
        if ch["type"] not in (2, 8):
            continue
        r, u, _ = header_coils(ch)
        np.testing.assert_allclose(chan["loc"][:3], r[0])
        frame = chan["loc"][3:12].reshape(3, 3)
        np.testing.assert_allclose(frame[2], u[0], atol=1e-7)
        np.testing.assert_allclose(frame @ frame.T, np.eye(3), atol=1e-12)
        assert np.linalg.det(frame) == pytest.approx(1.0)
        if ch["ncoils"] == 1:
            assert chan["coil_type"] == FIFF.FIFFV_COIL_POINT_MAGNETOMETER
            continue
        prefix = next(p for p in GEOMETRIES if name.startswith(p))
        types.setdefault(prefix, set()).add(chan["coil_type"])
    assert sorted(types) == sorted(GEOMETRIES)
    assert all(len(t) == 1 for t in types.values())
    numbers = {t for (t,) in types.values()}
    assert len(numbers) == len(GEOMETRIES)
    assert all(TYPE_BASE <= t < TYPE_BASE + TYPE_SPAN for t in numbers)
    assert not numbers & mne_types
    # Other channels as before.
    assert raw.info["chs"][raw.ch_names.index("EEG_1")]["coil_type"] == FIFF.FIFFV_COIL_EEG


def channel(positions, normals, weights, ncoils=None, kind=2):
    """A header channel of coils at `positions` (mm)."""
    pos = [
        {"r_s": {"comp": np.array(p, float)}, "u_s": {"comp": np.array(n, float)}}
        for p, n in zip(positions, normals)
    ]
    pos += [{"r_s": {"comp": np.zeros(3)}, "u_s": {"comp": np.zeros(3)}}] * (10 - len(pos))
    wgt = np.zeros(10)
    wgt[: len(weights)] = weights
    return {"type": kind, "ncoils": len(weights) if ncoils is None else ncoils, "wgt": wgt, "pos": pos}


AXIAL = channel([[0, 0, 100], [0, 0, 150]], [[0, 0, 1], [0, 0, 1]], [1, -1])


@pytest.mark.parametrize(
    "ch, reason",
    [
        (channel([[0, 0, 100], [0, 0, 150]], [[0, 0, 1], [0, 0, 0]], [1, -1]), "a coil without orientation"),
        (
            channel([[0, 0, 100], [0, np.nan, 150]], [[0, 0, 1], [0, 0, 1]], [1, -1]),
            "a coil value that is not a number",
        ),
        (
            channel([[0, 0, 100], [0, 0, 700]], [[0, 0, 1], [0, 0, 1]], [1, -1]),
            "a coil 600 mm from the first",
        ),
    ],
)
def test_coils_mne_cannot_take_leave_a_point_magnetometer(ch, reason):
    info = mne.create_info(["BAD", "GOOD"], 1000.0, "mag", verbose=False)
    for chan in info["chs"]:
        chan["coil_type"] = FIFF.FIFFV_COIL_POINT_MAGNETOMETER
        chan["loc"][:] = np.arange(12)
    with pytest.warns(RuntimeWarning, match=rf"^rec.raw: .* first coil: BAD \({reason}\)$"):
        place_coils(info["chs"], [ch, AXIAL], "rec.raw")
    assert info["chs"][0]["coil_type"] == FIFF.FIFFV_COIL_POINT_MAGNETOMETER
    np.testing.assert_array_equal(info["chs"][0]["loc"], np.arange(12))
    assert TYPE_BASE <= info["chs"][1]["coil_type"] < TYPE_BASE + TYPE_SPAN


@pytest.mark.parametrize(
    "ch, placed",
    [
        (channel([[0, 0, 100 + 5 * k] for k in range(10)], [[0, 0, 1]] * 10, [1, -1] * 5, ncoils=25), True),
        (channel([[0, 0, 100], [0, 0, 150]], [[0, 0, 1], [0, 0, 1]], [1, -1], ncoils=1), False),
        (channel([[0, 0, 100], [0, 0, 150]], [[0, 0, 1], [0, 0, 1]], [1, -1], ncoils=-3), False),
        (channel([[0, 0, 100], [0, 0, 150]], [[0, 0, 1], [0, 0, 1]], [1, -1], kind=16), False),
    ],
)
def test_coil_counts_and_kinds(ch, placed):
    info = mne.create_info(["A"], 1000.0, "mag", verbose=False)
    info["chs"][0]["coil_type"] = FIFF.FIFFV_COIL_POINT_MAGNETOMETER
    place_coils(info["chs"], [ch], "rec.raw")
    assert (info["chs"][0]["coil_type"] != FIFF.FIFFV_COIL_POINT_MAGNETOMETER) == placed


def test_write_coil_def_replaces_the_file_and_keeps_what_it_was(tmp_path):
    raw = read_coils()
    text = coil_def_text(raw).encode()
    # A file of another mode keeps it.
    plain = tmp_path / "plain.dat"
    plain.write_bytes(b"old\n")
    os.chmod(plain, 0o600)
    megread.write_coil_def(raw, plain)
    assert plain.read_bytes() == text
    assert stat.S_IMODE(os.stat(plain).st_mode) == 0o600
    # A symbolic link stays a link; the file it names is written.
    named = tmp_path / "named.dat"
    named.write_bytes(b"old\n")
    link = tmp_path / "link.dat"
    link.symlink_to(named.name)
    megread.write_coil_def(raw, link)
    assert link.is_symlink() and os.readlink(link) == named.name
    assert named.read_bytes() == text
    assert sorted(os.listdir(tmp_path)) == ["link.dat", "named.dat", "plain.dat"]


def test_a_failed_write_of_coil_def_leaves_the_old_file(tmp_path):
    # The new file cannot grow past the limit on file size: the write fails
    # half-way (EFBIG; the interpreter ignores SIGXFSZ).
    old = b"old coil definitions\n" * 10
    target = tmp_path / "coil_def.dat"
    target.write_bytes(old)
    limit = 1024
    assert len(coil_def_text(read_coils())) > limit
    script = (
        "import errno, resource, sys, megread\n"
        "raw = megread.read_raw(sys.argv[1], verbose=False)\n"
        "resource.setrlimit(resource.RLIMIT_FSIZE, (int(sys.argv[3]), resource.getrlimit(resource.RLIMIT_FSIZE)[1]))\n"
        "try:\n"
        "    megread.write_coil_def(raw, sys.argv[2])\n"
        "except OSError as e:\n"
        "    print(errno.errorcode[e.errno], e.filename)\n"
    )
    done = subprocess.run(
        [sys.executable, "-c", script, data_file("coils.raw"), str(target), str(limit)],
        capture_output=True,
        text=True,
        check=True,
    )
    assert done.stdout.split() == ["EFBIG", str(target)]
    assert target.read_bytes() == old
    assert os.listdir(tmp_path) == ["coil_def.dat"]
