"""The coils of a recording's channels as MNE-Python's coil definitions: one
coil type per distinct geometry of the MEG channels of several coils, its
points, orientations and weights in the coil frame that the channel's loc
places, written in the format of MNE's coil_def.dat."""

import contextlib
import os
import shutil
import tempfile
import zlib

import numpy as np
from mne.forward import use_coil_def as _mne_use_coil_def
from mne.utils import warn

from ._megread import kind_of_type, replace_file

# Coil types given to the geometries of a recording: above every type of
# MNE's own coil_def.dat (up to 9102) and within the 16 bits MNE compares.
TYPE_BASE = 30000
TYPE_SPAN = 30000

# Classes of coil_def.dat.
_MAGNETOMETER, _AXIAL, _PLANAR, _AXIAL_SECOND = 1, 2, 3, 4
_CLASS_NAMES = {
    _MAGNETOMETER: "magnetometer",
    _AXIAL: "gradiometer",
    _PLANAR: "planar gradiometer",
    _AXIAL_SECOND: "second-order gradiometer",
}

# MNE refuses a definition with a point farther than this from the origin
# of its coil frame (metres).
_FARTHEST = 0.5

# Half the side of the square outlining each coil for MNE's drawing of the
# sensor (metres), as MNE draws a point magnetometer.
_OUTLINE = 0.001

# Channels of one geometry: coils within a micrometre, orientations and
# weights alike to five decimals.
_POSITION_TOLERANCE = 1e-6
_DIRECTION_TOLERANCE = 1e-5

# The kinds (the library's, of a type byte) of MEG channels.
_MEG_KINDS = ("meg", "reference")


class _Geometry:
    """The coils of one channel in its coil frame: points (metres),
    orientations (unit vectors) and weights, each row one coil."""

    def __init__(self, points, normals, weights):
        self.points = points
        self.normals = normals
        self.weights = weights

    def same_as(self, other):
        return (
            self.weights.shape == other.weights.shape
            and np.allclose(self.points, other.points, rtol=0, atol=_POSITION_TOLERANCE)
            and np.allclose(self.normals, other.normals, rtol=0, atol=_DIRECTION_TOLERANCE)
            and np.allclose(
                self.weights,
                other.weights,
                rtol=_DIRECTION_TOLERANCE,
                atol=_DIRECTION_TOLERANCE * np.abs(other.weights).max(),
            )
        )

    def number(self):
        """Where the type of this geometry is looked for first: a checksum of
        its rounded values, so that recordings of the same sensors give them
        the same types and a recording's types seldom mean anything to
        another's definitions."""
        rounded = (
            np.round(self.points / _POSITION_TOLERANCE).astype(np.int64).tolist(),
            np.round(self.normals / _DIRECTION_TOLERANCE).astype(np.int64).tolist(),
            [float(f"{w:.5g}") + 0.0 for w in self.weights],
        )
        return TYPE_BASE + zlib.crc32(repr(rounded).encode()) % TYPE_SPAN

    def coil_class(self):
        """The class coil_def.dat gives such a sensor: a gradiometer when a
        uniform field gives it nothing, axial when every coil is on its
        axis facing along it, planar when they face alike side by side."""
        moment = self.weights @ self.normals
        if np.linalg.norm(moment) > _DIRECTION_TOLERANCE * np.abs(self.weights).sum():
            return _MAGNETOMETER
        facing_along = np.abs(self.normals[:, :2]).max() <= _DIRECTION_TOLERANCE
        if facing_along and np.abs(self.points[:, :2]).max() <= _POSITION_TOLERANCE:
            return _AXIAL if len(self.weights) == 2 else _AXIAL_SECOND
        return _PLANAR if facing_along else _AXIAL

    def integration_points(self):
        """Weight, point and orientation of every point of the definition:
        each coil, then four points of weight zero around it, a square of
        2 mm across in the coil's plane, which add nothing to the field but
        give MNE's drawing of the sensor a shape (it outlines the points and
        fails on points that lie on one line)."""
        for w, r, n in zip(self.weights, self.points, self.normals):
            yield w, r, n
            a = _perpendicular(np.array([1.0, 0.0, 0.0]), n, 0.1)
            if a is None:
                a = _perpendicular(np.array([0.0, 1.0, 0.0]), n, 0.1)
            b = np.cross(n, a)
            for x, y in ((1, 1), (-1, 1), (-1, -1), (1, -1)):
                yield 0.0, r + _OUTLINE * (x * a + y * b), n

    def baseline(self):
        """The distance of the farthest coil from the first (metres)."""
        return float(np.linalg.norm(self.points, axis=1).max())


def _perpendicular(vector, ez, tolerance):
    """The unit vector of the part of `vector` across ez, or None when
    that part is shorter than `tolerance`."""
    across = vector - (vector @ ez) * ez
    length = np.linalg.norm(across)
    return across / length if length > tolerance else None


def frame_around(ez):
    """The rows ex, ey, ez of a frame whose ez is the unit vector `ez`, ex
    across it towards x (towards y for an ez near x)."""
    helper = np.array([1.0, 0.0, 0.0]) if abs(ez[0]) < 0.9 else np.array([0.0, 1.0, 0.0])
    ex = np.cross(helper, ez)
    ex /= np.linalg.norm(ex)
    return np.array([ex, np.cross(ez, ex), ez])


def _frame(positions, normals):
    """The rows ex, ey, ez of the coil frame of a channel: ez along its
    first coil's orientation, ex towards the first other coil (or the first
    orientation) that leaves the axis, so that alike sensors turned
    differently share one geometry."""
    ez = normals[0]
    ex = None
    for offset in positions[1:] - positions[0]:
        ex = _perpendicular(offset, ez, _POSITION_TOLERANCE)
        if ex is not None:
            break
    for normal in normals[1:] if ex is None else ():
        ex = _perpendicular(normal, ez, _DIRECTION_TOLERANCE)
        if ex is not None:
            break
    if ex is None:
        return frame_around(ez)
    return np.array([ex, np.cross(ez, ex), ez])


def _channel_coils(ch):
    """The loc and the geometry of a header channel of two or more coils;
    (None, None) for one of fewer; (None, reason) for coils MNE could not
    be given."""
    ncoils = min(max(int(ch["ncoils"]), 0), len(ch["pos"]))
    if ncoils < 2:
        return None, None
    coils = ch["pos"][:ncoils]
    positions = np.array([coil["r_s"]["comp"] for coil in coils], float) / 1000.0
    normals = np.array([coil["u_s"]["comp"] for coil in coils], float)
    weights = np.asarray(ch["wgt"][:ncoils], float)
    if not (np.isfinite(positions).all() and np.isfinite(normals).all() and np.isfinite(weights).all()):
        return None, "a coil value that is not a number"
    lengths = np.linalg.norm(normals, axis=1)
    if not (lengths > 0).all():
        return None, "a coil without orientation"
    normals /= lengths[:, np.newaxis]
    offsets = positions - positions[0]
    farthest = np.linalg.norm(offsets, axis=1).max()
    if farthest > _FARTHEST:
        return None, f"a coil {farthest * 1000:g} mm from the first"
    frame = _frame(positions, normals)
    loc = np.concatenate([positions[0], frame.ravel()])
    return loc, _Geometry(offsets @ frame.T, normals @ frame.T, weights)


def _recording_coils(header_chs):
    """The coil types of a header: a list of (coil type, loc) for each MEG
    channel of two or more coils, (None, reason) for one whose coils cannot
    be given and None for the other channels; and the geometries by type."""
    geometries = {}
    placed = []
    for ch in header_chs:
        loc, geometry = _channel_coils(ch) if kind_of_type(ch["type"]) in _MEG_KINDS else (None, None)
        if not isinstance(geometry, _Geometry):
            placed.append(None if geometry is None else (None, geometry))
            continue
        number = next((n for n, known in geometries.items() if known.same_as(geometry)), None)
        if number is None:
            number = geometry.number()
            while number in geometries:
                number = TYPE_BASE + (number - TYPE_BASE + 1) % TYPE_SPAN
            geometries[number] = geometry
        placed.append((number, loc))
    return placed, geometries


def place_coils(chs, header_chs, path):
    """Gives every channel of `chs` (the info's channels) whose header
    channel is a MEG channel of two or more coils the coil type of its
    geometry and the loc of its coil frame: origin at its first coil, z
    along that coil's orientation. Channels of one coil stay point
    magnetometers at it, and so do those whose coils cannot be given, with
    a warning that names the recording at `path`."""
    placed, _ = _recording_coils(header_chs)
    kept = []
    for chan, place in zip(chs, placed):
        if place is None:
            continue
        number, detail = place
        if number is None:
            kept.append(f"{chan['ch_name']} ({detail})")
            continue
        chan["coil_type"] = number
        chan["loc"][:] = detail
    if kept:
        warn(
            f"{path}: channels of several coils kept as point magnetometers at their first coil: "
            + ", ".join(kept)
        )


def _header_of(inst):
    """The header dict of a RawMegread or the header dict itself."""
    header = getattr(inst, "header", inst)
    if not isinstance(header, dict) or "ch" not in header:
        raise TypeError(
            f"a Raw of megread.read_raw or a header of megread.read_header is needed, not {type(inst).__name__}"
        )
    return header


def coil_def_text(inst):
    """The coil definitions of the MEG channels of several coils of a
    recording (a Raw of read_raw or a header of read_header), in the format
    of MNE's coil_def.dat: each coil type at the three accuracies, every
    coil a point (with an outline of weight zero)."""
    _, geometries = _recording_coils(_header_of(inst)["ch"])
    lines = [
        "# Coils of the MEG channels of a recording read by megread: one type per geometry.",
        '# <class> <id> <accuracy> <np> <size> <baseline> "<description>"',
        "# <w> <x/m> <y/m> <z/m> <nx> <ny> <nz>",
    ]
    for number in sorted(geometries):
        geometry = geometries[number]
        cls = geometry.coil_class()
        base = geometry.baseline()
        desc = f"megread {_CLASS_NAMES[cls]} of {len(geometry.weights)} coils base = {base * 1000:.2f} mm"
        for accuracy in (0, 1, 2):
            lines.append(
                f'{cls} {number} {accuracy} {5 * len(geometry.weights)} 0.000e+00 {base:.6e}\t"{desc}"'
            )
            for w, r, n in geometry.integration_points():
                lines.append(f" {w:.9g} {r[0]:.9e} {r[1]:.9e} {r[2]:.9e} {n[0]:.9e} {n[1]:.9e} {n[2]:.9e}")
    return "\n".join(lines) + "\n"


def write_coil_def(inst, fname):
    """Writes the coil definitions of coil_def_text(inst) to `fname`, for
    mne.forward.use_coil_def: whole or not at all, as the library saves its
    files (a symbolic link stays a link, an existing file keeps its mode)."""
    replace_file(fname, coil_def_text(inst).encode())


@contextlib.contextmanager
def use_coil_def(inst):
    """Within the block, MNE's forward modelling knows the coils of the
    recording `inst` (a Raw of read_raw or a header of read_header), as
    mne.forward.use_coil_def does for a file; yields the file's path."""
    folder = tempfile.mkdtemp(prefix="megread-coils-")
    try:
        fname = os.path.join(folder, "coil_def.dat")
        write_coil_def(inst, fname)
        with _mne_use_coil_def(fname):
            yield fname
    finally:
        shutil.rmtree(folder, ignore_errors=True)
