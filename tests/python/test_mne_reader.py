"""read_raw as MNE's own readers deliver recordings: MNE's reader test, and
the header fields that reach the info and the annotations."""

import datetime
import os
import pathlib

import mne
import numpy as np
import pytest
from mne.io.constants import FIFF
from mne.io.tests.test_raw import _test_raw_reader

import megread
from conftest import data_file

# One recording of each recognised format, and whether its EEG channels
# have positions.
MNE_RECORDINGS = {
    "native": ("mne_native.raw", True),
    "blocks": ("mne_blocks.raw", False),
    "legacy": ("mne_legacy.raw", False),
    "runfile": ("mne_runfile.run", True),
    "atb": ("mne_atb.dat", True),
    "bmdsys": ("mne_bmdsys.dat", True),
    "dm10": ("mne_dm10.dat", False),
}


def mne_recording(name):
    return data_file(MNE_RECORDINGS[name][0])


@pytest.mark.parametrize("name", MNE_RECORDINGS)
def test_mne_reader_test(name):
    raw = _test_raw_reader(megread.read_raw, fname=mne_recording(name))
    eeg = [ch for ch in raw.info["chs"] if ch["kind"] == FIFF.FIFFV_EEG_CH]
    assert len(eeg) >= 2
    assert all(np.isfinite(ch["loc"][:3]).all() for ch in eeg) == MNE_RECORDINGS[name][1]


def test_init_kwargs_reopen_the_recording():
    path = mne_recording("native")
    raw = megread.read_raw(path, verbose="error")
    assert raw._init_kwargs == {"fname": path, "preload": False, "verbose": "error"}
    again = megread.read_raw(**raw._init_kwargs)
    np.testing.assert_array_equal(again.get_data(), raw.get_data())
    # Paths as MNE takes them, and as bytes.
    for name in (pathlib.Path(path), os.fsencode(path)):
        assert megread.read_raw(name, verbose="error")._init_kwargs["fname"] == path
    with pytest.raises(IsADirectoryError, match=os.path.dirname(path)):
        megread.read_raw(os.path.dirname(path))


# What the header of each recording gives: meas_date, subject_info,
# highpass and lowpass.
UTC = datetime.timezone.utc
HEADER_FIELDS = {
    "native": (
        datetime.datetime(2004, 6, 17, 9, 41, 7, tzinfo=UTC),
        {
            "first_name": "Ada",
            "last_name": "Lovelace",
            "his_id": "S042",
            "sex": 2,
            "birthday": (1985, 12, 10),
            "height": 1.65,
            "weight": 58.5,
        },
        0.1,
        100.0,
    ),
    "blocks": (None, None, 0.0, 500.0),
    "legacy": (datetime.datetime(1999, 11, 3, 16, 5, tzinfo=UTC), {"first_name": "Cyd"}, 0.0, 1000.0),
    # The text formats write "FirstName" and "LastName" for names they lack.
    "runfile": (datetime.datetime(2002, 3, 12, 10, 20, 30, tzinfo=UTC), None, 0.0, 500.0),
    "atb": (datetime.datetime(2002, 3, 12, 10, 20, 30, tzinfo=UTC), None, 0.0, 500.0),
    "bmdsys": (datetime.datetime(2002, 3, 12, 10, 20, 30, tzinfo=UTC), None, 0.0, 500.0),
    "dm10": (
        datetime.datetime(2008, 3, 15, 10, 20, 30, tzinfo=UTC),
        {"first_name": "Ada", "last_name": "Lovelace"},
        0.0,
        500.0,
    ),
}


@pytest.mark.parametrize("name", MNE_RECORDINGS)
def test_header_fields_reach_the_info(name):
    meas_date, subject_info, highpass, lowpass = HEADER_FIELDS[name]
    info = megread.read_raw(mne_recording(name), verbose="error").info
    assert info["meas_date"] == meas_date
    if subject_info is None:
        assert info["subject_info"] is None
    else:
        assert set(info["subject_info"]) == set(subject_info)
        for key, value in subject_info.items():
            assert info["subject_info"][key] == pytest.approx(value), key
    assert info["highpass"] == pytest.approx(highpass)
    assert info["lowpass"] == pytest.approx(lowpass)
    assert info["dev_head_t"] == mne.create_info(1, 1.0)["dev_head_t"]
    # The notes: of the native header, and the patient comment of BMDSYS.
    assert info["description"] == {"native": "resting, eyes closed", "bmdsys": "healthy"}.get(name)


@pytest.mark.parametrize(
    "date, time, expected",
    [
        ("12 MAR 2002", "10:20:30", (2002, 3, 12, 10, 20, 30)),
        ("12-MAR-1991", "10:15:00", (1991, 3, 12, 10, 15)),
        ("12.03.2002", "10:20:30", (2002, 3, 12, 10, 20, 30)),
        ("15/03/2008", "10:20", (2008, 3, 15, 10, 20)),
        ("15032008", "10.20.30", (2008, 3, 15, 10, 20, 30)),
        ("15GENNAIO2008", " 7:05:09.25 ", (2008, 1, 15, 7, 5, 9, 250000)),
        ("1 march 2008", "23:59:59", (2008, 3, 1, 23, 59, 59)),
        ("2008-03-15", "10:20:30", (2008, 3, 15, 10, 20, 30)),
        ("12 MAR 01", "10:20:30", None),  # a year without its century
        ("31.02.2002", "10:20:30", None),
        ("12 XYZ 2002", "10:20:30", None),
        ("12.03.2002", "", None),
        ("12.03.2002", "25:00:00", None),
        ("", "10:20:30", None),
        ("12.03.2050", "10:20:30", None),  # past a FIFF time stamp
    ],
)
def test_date_texts(date, time, expected):
    from megread._raw import read_date

    when = read_date(date, time)
    assert when == (None if expected is None else datetime.datetime(*expected, tzinfo=UTC))


def test_the_marker_coils_and_eeg_positions_are_dig_points_in_the_head_frame():
    raw = megread.read_raw(mne_recording("native"), verbose="error")
    dig = raw.info["dig"]
    assert {d["coord_frame"] for d in dig} == {FIFF.FIFFV_COORD_HEAD}
    np.testing.assert_array_equal(raw.info["dev_head_t"]["trans"], np.eye(4))
    # The fiducials MNE needs beside head-frame points: on the axes, at the
    # points' mean distance from the origin.
    cardinal = {d["ident"]: d["r"] for d in dig if d["kind"] == FIFF.FIFFV_POINT_CARDINAL}
    radius = np.mean([np.linalg.norm(d["r"]) for d in dig if d["kind"] != FIFF.FIFFV_POINT_CARDINAL])
    np.testing.assert_allclose(cardinal[FIFF.FIFFV_POINT_NASION], [0, radius, 0])
    np.testing.assert_allclose(cardinal[FIFF.FIFFV_POINT_LPA], [-radius, 0, 0])
    np.testing.assert_allclose(cardinal[FIFF.FIFFV_POINT_RPA], [radius, 0, 0])
    hpi = [d for d in dig if d["kind"] == FIFF.FIFFV_POINT_HPI]
    assert [d["ident"] for d in hpi] == [2, 3, 5]
    for m, d in enumerate(hpi):
        np.testing.assert_allclose(d["r"], [0.010 * m, -0.020, (30 + m) / 1000])
    eeg = [d for d in dig if d["kind"] == FIFF.FIFFV_POINT_EEG]
    chs = [ch for ch in raw.info["chs"] if ch["kind"] == FIFF.FIFFV_EEG_CH]
    assert len(eeg) == len(chs) == 3
    for d, ch in zip(eeg, chs):
        np.testing.assert_allclose(d["r"], ch["loc"][:3])
        assert ch["coord_frame"] == FIFF.FIFFV_COORD_HEAD
    # The coils in the device frame, as the fit of the head position.
    (fit,) = raw.info["hpi_results"]
    assert [d["ident"] for d in fit["dig_points"]] == [2, 3, 5]
    np.testing.assert_allclose([d["r"] for d in fit["dig_points"]], [d["r"] for d in hpi])
    assert (fit["coord_trans"]["from"], fit["coord_trans"]["to"]) == (
        FIFF.FIFFV_COORD_DEVICE,
        FIFF.FIFFV_COORD_HEAD,
    )
    # Without positions or markers there is no dig.
    blocks = megread.read_raw(mne_recording("blocks"), verbose="error").info
    assert blocks["dig"] is None and blocks["hpi_results"] == []


def _frames(info):
    """What a FIF file must give back of an info's frames and positions:
    the labels, and the positions (single precision in FIF)."""
    fits = [d for fit in info["hpi_results"] for d in fit["dig_points"]]
    labels = (
        [(d["kind"], d["ident"], d["coord_frame"]) for d in info["dig"]],
        [(ch["ch_name"], ch["coord_frame"]) for ch in info["chs"]],
        [(d["kind"], d["ident"], d["coord_frame"]) for d in fits],
        info["dev_head_t"]["trans"].tolist(),
        info["bads"],
    )
    positions = np.array([d["r"] for d in info["dig"] + fits] + [ch["loc"][:3] for ch in info["chs"]])
    return labels, positions


def test_a_session_as_mne_users_analyse_it(tmp_path):
    raw = megread.read_raw(data_file("mne_session.raw"), verbose="error")
    # The parameter channel labelled TRIGGER is MNE's stim channel.
    assert raw.get_channel_types()[-1] == "stim"
    events = mne.find_events(raw, verbose="error")
    np.testing.assert_array_equal(events, [[100 + 150 * k, 0, k + 1] for k in range(12)])
    # The channel flagged 1 is bad.
    assert raw.info["bads"] == ["EEG_5"]
    # The head frame: the sphere fits of MNE find the electrodes' sphere.
    radius, origin_head, _ = mne.bem.fit_sphere_to_headshape(raw.info, units="mm", verbose="error")
    assert radius == pytest.approx(90.0, abs=0.1)
    np.testing.assert_allclose(origin_head, [0, 0, 40], atol=0.1)
    sphere = mne.make_sphere_model("auto", "auto", raw.info, verbose="error")
    assert sphere.radius == pytest.approx(0.090, abs=1e-4)
    evoked = mne.Epochs(raw, events, tmin=0, tmax=0.1, baseline=None, verbose="error").average(picks="all")
    interpolated = evoked.copy().pick("eeg").interpolate_bads(verbose="error")
    assert interpolated.info["bads"] == [] and np.isfinite(interpolated.data).all()

    # A FIF file gives back the same frames, positions and coils.
    fif = tmp_path / "session_raw.fif"
    raw.save(fif, verbose="error")
    again = mne.io.read_raw_fif(fif, verbose="error")
    labels, positions = _frames(raw.info)
    assert _frames(again.info)[0] == labels
    np.testing.assert_allclose(_frames(again.info)[1], positions, atol=1e-7)
    np.testing.assert_array_equal(mne.find_events(again, verbose="error"), events)


@pytest.mark.parametrize("how", ["read_raw", "load_data"])
def test_preloading_reads_into_a_buffer_of_its_own_not_mne_zeros(how, monkeypatch):
    """MNE preloads with data_buffer=True, which it would meet with zeros
    (every page touched twice): the reader makes the buffer as it does for
    None, and every value is read into it."""
    path = data_file("mne_session.raw")
    want = megread.read_raw(path, verbose="error").get_data()

    def zeros(*args, **kwargs):
        raise AssertionError("MNE allocated the buffer")

    monkeypatch.setattr(mne.io.base, "_allocate_data", zeros)
    if how == "read_raw":
        raw = megread.read_raw(path, preload=True, verbose="error")
    else:
        raw = megread.read_raw(path, verbose="error").load_data()
    np.testing.assert_array_equal(raw.get_data(), want)


def test_only_public_mne_names_but_in_the_compatibility_module():
    """Every MNE name megread imports is public, but in _compat; and the
    one thing _compat does works on the MNE at hand."""
    import ast

    from megread._compat import writable

    package = pathlib.Path(megread.__file__).parent
    for source in package.glob("*.py"):
        if source.name == "_compat.py":
            continue
        for node in ast.walk(ast.parse(source.read_text())):
            if isinstance(node, ast.ImportFrom) and (node.module or "").split(".")[0] == "mne":
                names = node.module.split(".") + [alias.name for alias in node.names]
                assert not any(n.startswith("_") for n in names), (source.name, names)
            if isinstance(node, ast.Attribute) and node.attr == "_unlock":
                raise AssertionError(f"{source.name} unlocks an Info itself")
    info = mne.create_info(1, 100.0)
    with writable(info):
        info["lowpass"] = 10.0
    assert info["lowpass"] == 10.0
    with writable({}):  # an Info that is not locked: nothing to unlock
        pass


def test_trials_and_segments_are_annotations_that_give_events_and_epochs():
    raw = megread.read_raw(mne_recording("native"), verbose="error")
    sfreq = raw.info["sfreq"]
    annotations = raw.annotations
    assert list(annotations.description) == [
        "segment/type 1",
        "trial/type 1/quality 0",
        "trial/type 2/quality 0",
        "trial/type 1/quality 0",
        "segment/type 2",
        "trial/type 2/quality 1",
    ]
    trials = [a for a in annotations if a["description"].startswith("trial/")]
    np.testing.assert_allclose([a["onset"] * sfreq for a in trials], [150, 550, 950, 1350])
    np.testing.assert_allclose([a["duration"] * sfreq for a in trials], [250] * 4)
    segments = [a for a in annotations if a["description"].startswith("segment/")]
    np.testing.assert_allclose(
        [(a["onset"] * sfreq, a["duration"] * sfreq) for a in segments], [(0, 1000), (1000, 1000)]
    )

    events, event_id = mne.events_from_annotations(raw, regexp="^trial/", verbose="error")
    np.testing.assert_array_equal(events[:, 0], [150, 550, 950, 1350])
    epochs = mne.Epochs(
        raw,
        events,
        event_id,
        tmin=-50 / sfreq,
        tmax=249 / sfreq,
        baseline=None,
        preload=True,
        verbose="error",
    )
    assert len(epochs) == 4 and len(epochs["type 2"]) == 2 and len(epochs["quality 1"]) == 1
    np.testing.assert_array_equal(epochs.get_data()[1], raw.get_data(start=500, stop=800))


def test_fields_that_do_not_fit_are_left_out_with_a_warning():
    with pytest.warns(RuntimeWarning) as caught:
        raw = megread.read_raw(data_file("mne_bad_fields.raw"), verbose=False)
    texts = sorted(str(w.message).split(": ", 1)[1] for w in caught)
    assert texts == [
        "birth date left unset: year 1985, month 13, day 40 is not a date",
        "hw_hig_fr 900.0 Hz left out: not between 0 and the Nyquist frequency 250.0 Hz",
        "left out of the annotations, not within the 2000 time points: trial 2, segment 1",
        "meas_date left unset: the date '12 MAR 01' and time '10:20:30' do not read as a date and time",
    ]
    info = raw.info
    assert info["meas_date"] is None and "birthday" not in info["subject_info"]
    assert (info["highpass"], info["lowpass"]) == (pytest.approx(0.5), 250.0)
    assert list(raw.annotations.description) == ["trial/type 7/quality 0"]


def _sections(doc):
    """The titles of a numpydoc docstring's sections, and the names its
    Parameters section documents."""
    import inspect

    lines = inspect.cleandoc(doc).splitlines()
    titles = [
        lines[i]
        for i in range(len(lines) - 1)
        if lines[i] and set(lines[i + 1]) == {"-"} and len(lines[i + 1]) == len(lines[i])
    ]
    start = lines.index("Parameters") + 2
    stop = lines.index("Returns")
    names = [line.split(" : ")[0] for line in lines[start:stop] if " : " in line and not line.startswith(" ")]
    return titles, names


def test_help_has_the_sections_of_mne_readers():
    import inspect

    titles, names = _sections(megread.read_raw.__doc__)
    mne_titles, _ = _sections(mne.io.read_raw_kit.__doc__)
    assert titles[:3] == ["Parameters", "Returns", "See Also"] == mne_titles[:3]
    assert names == list(inspect.signature(megread.read_raw).parameters)
    assert "What goes where" in megread.read_raw.__doc__
