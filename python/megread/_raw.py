"""MNE-Python's Raw over megread: the info built from the header, the samples
read span by span as MNE asks for them through one open Recording per file."""

import math
import os
import threading

import numpy as np
from mne import create_info
from mne.io import BaseRaw
from mne.io.constants import FIFF
from mne.utils import verbose, warn

from ._coils import place_coils
from ._megread import Recording

# One bit per kind of channel in the type byte.
_TYPES = {
    1: "eeg",  # electric
    2: "mag",  # magnetic
    4: "eeg",  # electric reference
    8: "ref_meg",  # magnetic reference
    16: "misc",  # auxiliary
    32: "misc",  # parameter
    64: "stim",  # digital
    128: "stim",  # flag
}

# SI units a unit text may name, and the prefixes it may carry. Texts are
# read one character per byte, so a micro sign written in UTF-8 arrives as
# the two characters of its bytes.
_BASES = {
    "T": FIFF.FIFF_UNIT_T,
    "V": FIFF.FIFF_UNIT_V,
    "A": FIFF.FIFF_UNIT_A,
    "m": FIFF.FIFF_UNIT_M,
    "s": FIFF.FIFF_UNIT_SEC,
    "Hz": FIFF.FIFF_UNIT_HZ,
}
_PREFIXES = {
    "f": 1e-15,
    "p": 1e-12,
    "n": 1e-9,
    "u": 1e-6,
    "\u00b5": 1e-6,  # micro sign
    "\u03bc": 1e-6,  # Greek mu
    "\u00c2\u00b5": 1e-6,  # micro sign in UTF-8
    "\u00ce\u00bc": 1e-6,  # Greek mu in UTF-8
    "m": 1e-3,
    "k": 1e3,
}

# Bytes of one stored value by storage code.
_WIDTHS = {0: 2, 3: 2, 6: 2, 1: 4, 4: 4, 2: 4, 5: 4}


def si_unit(text):
    """The FIFF unit and the factor to it of a unit text such as "fT",
    or None when the text names no unit known here."""
    text = text.strip()
    if text in _BASES:
        return _BASES[text], 1.0
    for prefix, factor in _PREFIXES.items():
        base = text[len(prefix):]
        if text.startswith(prefix) and base in _BASES:
            return _BASES[base], factor
    return None


def channel_names(header):
    """Unique names from the labels: an empty label becomes the channel
    number (from 1), a repeated one gets "_<number>" appended."""
    names = []
    for number, ch in enumerate(header["ch"], start=1):
        name = ch["label"].strip() or str(number)
        while name in names:
            name = f"{name}_{number}"
        names.append(name)
    return names


def recording_points(header):
    """Time points per channel the header describes."""
    if header["multiplexed_data"] == 1:
        return max(header["ntpdata"], 0)
    if header["multiplexed_data"] == 0:
        return max(header["ntpch"], 0)
    return 0


def points_held(header, path):
    """The time points of the header that the file at `path` holds."""
    points = recording_points(header)
    width = _WIDTHS.get(header["data_type"])
    nchan = header["nchan"]
    if width is None or nchan < 1:
        return points
    values = (os.path.getsize(path) - header["start_data"]) // width
    if header["multiplexed_data"] == 1:
        held = values // nchan
    else:
        stride = header["ntpch"]
        if header["ave_alignement"] == 1:
            stride = 64 * ((stride + 63) // 64)
        held = values - (nchan - 1) * stride
    return max(0, min(points, held))


def _coil_frame(normal):
    """The rows ex, ey, ez of a coil's frame whose ez is `normal`, or None
    for a normal of length zero."""
    length = np.linalg.norm(normal)
    if not length > 0:
        return None
    ez = normal / length
    helper = np.array([1.0, 0.0, 0.0]) if abs(ez[0]) < 0.9 else np.array([0.0, 1.0, 0.0])
    ex = np.cross(helper, ez)
    ex /= np.linalg.norm(ex)
    ey = np.cross(ez, ex)
    return ex, ey, ez


def _build_info(header, path):
    """The measurement info, the original unit texts by name, and the
    channels whose values cannot be put in SI units: a unit text not known
    here, one that is not a magnetic unit on a MEG channel, or none on a
    MEG or EEG channel. Their values stay as read; a MEG channel keeps T as
    its unit, which is how MNE tells a magnetometer."""
    names = channel_names(header)
    types = [_TYPES.get(ch["type"], "misc") for ch in header["ch"]]
    sfreq = header["smpfq"]
    if not (math.isfinite(sfreq) and sfreq > 0):
        raise ValueError(f"{path}: sampling frequency {sfreq} is not a positive number")
    info = create_info(names, sfreq, types, verbose=False)
    orig_units = {}
    unscaled = []
    for chan, ch, kind, name in zip(info["chs"], header["ch"], types, names):
        text = ch["unit"].strip()
        orig_units[name] = text or "n/a"
        chan["range"] = 1.0
        chan["cal"] = 1.0
        chan["unit"] = FIFF.FIFF_UNIT_NONE
        if kind in ("mag", "ref_meg"):
            # A point magnetometer at its first coil, until place_coils
            # gives a channel of several coils a coil type of its own.
            chan["coil_type"] = FIFF.FIFFV_COIL_POINT_MAGNETOMETER
        if kind != "stim":
            si = si_unit(text) if text else None
            if kind in ("mag", "ref_meg"):
                # MNE tells magnetometers by their unit: always T.
                chan["unit"] = FIFF.FIFF_UNIT_T
                if si is not None and si[0] != FIFF.FIFF_UNIT_T:
                    si = None
            if si is not None:
                chan["unit"], chan["cal"] = si
            elif text or kind in ("mag", "ref_meg", "eeg"):
                unscaled.append(f"{name} ({text!r})")
        if ch["ncoils"] >= 1:
            coil = ch["pos"][0]
            chan["loc"][:3] = np.asarray(coil["r_s"]["comp"], float) / 1000.0
            if kind in ("mag", "ref_meg"):
                frame = _coil_frame(np.asarray(coil["u_s"]["comp"], float))
                if frame is not None:
                    chan["loc"][3:12] = np.concatenate(frame)
    place_coils(info["chs"], header["ch"], path)
    return info, orig_units, unscaled


class _Reader:
    """The open Recording of one file of a Raw. A copy or an unpickled Raw
    gets a reader of the same path that opens the file when it first reads,
    as does a reader after close(): an open file is never shared or
    pickled."""

    def __init__(self, path, recording=None):
        self._path = path
        self._recording = recording
        self._lock = threading.Lock()

    def read(self, channels, start, stop):
        with self._lock:
            if self._recording is None:
                self._recording = Recording(self._path)
            recording = self._recording
        return recording.read(channels, start, stop)

    def close(self):
        with self._lock:
            recording, self._recording = self._recording, None
        if recording is not None:
            recording.close()

    def __deepcopy__(self, memo):
        return _Reader(self._path)

    def __getstate__(self):
        return {"path": self._path}

    def __setstate__(self, state):
        self.__init__(state["path"])


class RawMegread(BaseRaw):
    """A recording of any format megread reads, as MNE-Python's Raw.

    Made by megread.read_raw, which describes the info; `header` is the
    header dict of megread.read_header.
    """

    @verbose
    def __init__(self, path, preload=False, verbose=None):
        path = os.path.abspath(os.fspath(path))
        recording = Recording(path)
        header = recording.header()
        # Raises now for samples that cannot be read at all.
        recording.read([], 0, 0)
        info, orig_units, unscaled = _build_info(header, path)
        if unscaled:
            warn(
                f"{path}: values kept as read, not in SI units, for the unit texts of "
                + ", ".join(unscaled)
            )
        points = recording_points(header)
        held = points_held(header, path)
        if held == 0:
            raise ValueError(f"{path}: the file holds none of its {points} time points")
        if held < points:
            warn(f"{path}: the file holds {held} of its {points} time points; reading those")
        super().__init__(
            info,
            preload,
            filenames=[path],
            last_samps=[held - 1],
            raw_extras=[{"nchan": header["nchan"], "header": header, "reader": _Reader(path, recording)}],
            orig_format="single",
            orig_units=orig_units,
            verbose=verbose,
        )
        if self.preload:
            self.close()

    def close(self):
        """Closes the files; reading afterwards opens them again."""
        for extras in self._raw_extras:
            extras["reader"].close()

    @property
    def header(self):
        """The header dict of the recording (megread.read_header)."""
        return self._raw_extras[0]["header"]

    def _read_segment_file(self, data, idx, fi, start, stop, cals, mult):
        """Reads time points start to stop - 1 of the channels idx (a slice
        or indices of the file's channels) into data, calibrated."""
        channels = np.arange(self._raw_extras[fi]["nchan"])[idx]
        one = self._raw_extras[fi]["reader"].read(channels, start, stop)
        if mult is None:
            data[:] = one
            data *= cals
        else:
            data[:] = mult @ one
