"""MNE-Python's Raw over megread: the info built from the header, the samples
read span by span as MNE asks for them through one open Recording per file."""

import contextlib
import datetime
import math
import os
import pickle
import re
import threading
from pathlib import Path

import numpy as np
from mne import Annotations, create_info
from mne.io import BaseRaw
from mne.io.constants import FIFF
from mne.utils import logger, verbose, warn

from ._coils import frame_around, place_coils
from ._compat import writable
from ._dig import digitisation
from ._megread import Recording, identity_of
from ._megread import unit_of as _unit_of

# MNE's channel type of each kind the library gives a channel: the trigger
# channel and the digital and flag channels carry codes (stim, which
# mne.find_events reads).
_TYPES = {
    "meg": "mag",
    "reference": "ref_meg",
    "eeg": "eeg",
    "trigger": "stim",
    "flag": "stim",
    "auxiliary": "misc",
    "other": "misc",
}

# The FIFF unit of each SI unit of the library's unit table.
_UNITS = {"T": FIFF.FIFF_UNIT_T, "V": FIFF.FIFF_UNIT_V, "A": FIFF.FIFF_UNIT_A}


def si_unit(text):
    """The FIFF unit and the factor to it of a unit text such as "fT" (one
    character per byte, as the header gives it) by the library's unit
    table, or None when the text names no unit there."""
    unit, factor = _unit_of(text.encode("latin-1", "replace"))
    return (_UNITS[unit], factor) if unit else None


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


# Month names the date texts use, English and Italian, whole or cut to
# three letters.
_MONTHS = {
    name: number
    for number, names in enumerate(
        [
            ("JAN", "GEN", "JANUARY", "GENNAIO"),
            ("FEB", "FEBRUARY", "FEBBRAIO"),
            ("MAR", "MARCH", "MARZO"),
            ("APR", "APRIL", "APRILE"),
            ("MAY", "MAG", "MAGGIO"),
            ("JUN", "GIU", "JUNE", "GIUGNO"),
            ("JUL", "LUG", "JULY", "LUGLIO"),
            ("AUG", "AGO", "AUGUST", "AGOSTO"),
            ("SEP", "SET", "SEPTEMBER", "SETTEMBRE"),
            ("OCT", "OTT", "OCTOBER", "OTTOBRE"),
            ("NOV", "NOVEMBER", "NOVEMBRE"),
            ("DEC", "DIC", "DECEMBER", "DICEMBRE"),
        ],
        start=1,
    )
    for name in names
}

# The date texts the formats write: day, month (a number or a name) and a
# year of four digits, with blanks, dots, slashes or dashes between them,
# or none ("12 MAR 2002", "12-MAR-1991", "12.03.2002", "15/03/2008",
# "15032008", "15MARCH2008"), and year-month-day with dashes. A year of
# two or three digits is not read: it has no century.
_DATES = [
    re.compile(r"(?P<day>\d{1,2})[ ./-]*(?P<month>[A-Z]+)[ ./-]*(?P<year>\d{4})"),
    re.compile(r"(?P<day>\d{1,2})(?P<sep>[ ./-]+)(?P<month>\d{1,2})(?P=sep)(?P<year>\d{4})"),
    re.compile(r"(?P<day>\d{2})(?P<month>\d{2})(?P<year>\d{4})"),
    re.compile(r"(?P<year>\d{4})-(?P<month>\d{1,2})-(?P<day>\d{1,2})"),
]
# Hours and minutes, then optionally seconds and their fraction: "10:20:30",
# "10.20.30", "10:20", "10:20:30.25".
_TIME = re.compile(r"(\d{1,2})[:.](\d{2})(?:[:.](\d{2})(?:[.,](\d{1,6}))?)?")

# The seconds of a FIFF time stamp: a signed 32-bit number.
_STAMP_RANGE = (-(2**31), 2**31 - 1)


def read_date(date, time):
    """The datetime (UTC) of a header's date and time texts, or None when
    they do not read as one of the forms the formats write."""
    date, time = date.strip().upper(), time.strip()
    when = None
    for form in _DATES:
        found = form.fullmatch(date)
        if found is not None:
            month = found["month"]
            month = int(month) if month.isdigit() else _MONTHS.get(month)
            if month is not None:
                when = int(found["year"]), month, int(found["day"])
            break
    clock = _TIME.fullmatch(time)
    if when is None or clock is None:
        return None
    hours, minutes, seconds, fraction = clock.groups()
    micro = int((fraction or "0").ljust(6, "0"))
    try:
        result = datetime.datetime(
            *when, int(hours), int(minutes), int(seconds or 0), micro, tzinfo=datetime.timezone.utc
        )
    except ValueError:  # 31 February, 25 o'clock
        return None
    stamp = (result - datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc)).total_seconds()
    if not _STAMP_RANGE[0] <= stamp <= _STAMP_RANGE[1]:
        return None
    return result


def _meas_date(header, path):
    """meas_date from the date and time texts: None without a date, and
    None with a warning for texts that do not read."""
    date, time = header["date"], header["time"]
    if not date.strip() and not time.strip():
        return None
    when = read_date(date, time)
    if when is None:
        warn(
            f"{path}: meas_date left unset: the date {date!r} and time {time!r} "
            "do not read as a date and time"
        )
    return when


# The names the text formats write when the file holds none.
_NO_NAMES = {"first_name": "FirstName", "last_name": "LastName"}
_SEXES = {"M": FIFF.FIFFV_SUBJ_SEX_MALE, "F": FIFF.FIFFV_SUBJ_SEX_FEMALE}


def _subject_info(header, path):
    """subject_info from the header's subject fields, or None when it holds
    none: names, id as his_id, sex, birth date, height (cm, given in m) and
    weight (kg)."""
    info = {}
    for key in ("first_name", "last_name"):
        text = header[key].strip()
        if text and text != _NO_NAMES[key]:
            info[key] = text
    if header["id"].strip():
        info["his_id"] = header["id"].strip()
    sub = header["sub_info"]
    sex = sub["sex"].strip().upper()
    if sex:
        info["sex"] = _SEXES.get(sex, FIFF.FIFFV_SUBJ_SEX_UNKNOWN)
    birth = sub["birthyear"], sub["birthmonth"], sub["birthday"]
    if any(birth):
        try:
            datetime.date(*birth)
        except ValueError:
            warn(
                f"{path}: birth date left unset: year {birth[0]}, month {birth[1]}, "
                f"day {birth[2]} is not a date"
            )
        else:
            info["birthday"] = birth
    if math.isfinite(sub["height"]) and sub["height"] > 0:
        info["height"] = sub["height"] / 100.0
    if math.isfinite(sub["weight"]) and sub["weight"] > 0:
        info["weight"] = float(sub["weight"])
    return info or None


def _filters(header, sfreq, path):
    """highpass and lowpass from the hardware filter (None for each that the
    header does not hold: 0 is none), with a warning for values MNE cannot
    hold (below 0, not a number, past the Nyquist frequency, crossed)."""
    found = []
    for key in ("hw_low_fr", "hw_hig_fr"):
        value = header[key]
        if value == 0:
            found.append(None)
        elif math.isfinite(value) and 0 < value <= sfreq / 2:
            found.append(float(value))
        else:
            warn(
                f"{path}: {key} {value} Hz left out: not between 0 and the Nyquist "
                f"frequency {sfreq / 2} Hz"
            )
            found.append(None)
    highpass, lowpass = found
    if highpass is not None and lowpass is not None and highpass >= lowpass:
        warn(
            f"{path}: hardware filters left out: hw_low_fr {highpass} Hz is not below "
            f"hw_hig_fr {lowpass} Hz"
        )
        return None, None
    return highpass, lowpass


def _annotations(trials, segments, sfreq, points, path):
    """The trials and segments of the library as annotations: a trial from
    its trigger (its first point after the pre-trigger points) to its end,
    described "trial/type T/quality Q"; a segment over its time points,
    described "segment/type S". All-zero trials carry nothing; entries
    outside the time points are left out with a warning."""
    onsets, durations, descriptions = [], [], []
    left_out = []
    for number, trial in enumerate(trials, start=1):
        start, length, pre = trial["start"], trial["length"], trial["pre"]
        if not any(trial.values()):
            continue
        if start < 0 or length < 1 or not 0 <= pre < length or start + length > points:
            left_out.append(f"trial {number}")
            continue
        onsets.append((start + pre) / sfreq)
        durations.append((length - pre) / sfreq)
        descriptions.append(f"trial/type {trial['type']}/quality {trial['quality']}")
    for number, segment in enumerate(segments, start=1):
        start, length = segment["start"], segment["length"]
        if start < 0 or start + length > points:
            left_out.append(f"segment {number}")
            continue
        onsets.append(start / sfreq)
        durations.append(length / sfreq)
        descriptions.append(f"segment/type {segment['type']}")
    if left_out:
        warn(
            f"{path}: left out of the annotations, not within the {points} time points: "
            + ", ".join(left_out)
        )
    return Annotations(onsets, durations, descriptions)


def _coil_frame(normal):
    """The rows ex, ey, ez of a coil's frame whose ez is `normal`, or None
    for a normal of length zero."""
    length = np.linalg.norm(normal)
    if not length > 0:
        return None
    return frame_around(normal / length)


def _build_info(header, channels, path):
    """The measurement info (channels, bads, meas_date, subject_info,
    description, filters, dig, hpi_results), the original unit texts by
    name, and the channels whose values
    cannot be put in SI units: a unit text not known
    here, one that is not a magnetic unit on a MEG channel, or none on a
    MEG or EEG channel. Their values stay as read; a MEG channel keeps T as
    its unit, which is how MNE tells a magnetometer."""
    names = channel_names(header)
    types = [_TYPES[c["kind"]] for c in channels]
    sfreq = header["smpfq"]
    if not (math.isfinite(sfreq) and sfreq > 0):
        raise ValueError(f"{path}: sampling frequency {sfreq} is not a positive number")
    info = create_info(names, sfreq, types, verbose=False)
    orig_units = {}
    unscaled = []
    for chan, ch, c, kind, name in zip(info["chs"], header["ch"], channels, types, names):
        text = ch["unit"].strip()
        orig_units[name] = text or "n/a"
        chan["range"] = 1.0
        chan["cal"] = 1.0
        chan["unit"] = FIFF.FIFF_UNIT_NONE
        if kind in ("mag", "ref_meg"):
            # A point magnetometer at its first coil, until place_coils
            # gives a channel of several coils a coil type of its own.
            chan["coil_type"] = FIFF.FIFFV_COIL_POINT_MAGNETOMETER
        if kind in ("mag", "ref_meg"):
            # MNE tells magnetometers by their unit: always T.
            chan["unit"] = FIFF.FIFF_UNIT_T
        if c["unit"]:
            chan["unit"], chan["cal"] = _UNITS[c["unit"]], c["factor"]
        elif kind != "stim" and (text or kind in ("mag", "ref_meg", "eeg")):
            unscaled.append(f"{name} ({text!r})")
        position = np.asarray(ch["pos"][0]["r_s"]["comp"], float) if ch["ncoils"] >= 1 else None
        if position is not None and kind not in ("mag", "ref_meg") and not position.any():
            position = None  # a coil at the origin: the format gives none
        if position is not None:
            coil = ch["pos"][0]
            chan["loc"][:3] = position / 1000.0
            if kind in ("mag", "ref_meg"):
                frame = _coil_frame(np.asarray(coil["u_s"]["comp"], float))
                if frame is not None:
                    chan["loc"][3:12] = np.concatenate(frame)
            else:
                # With the identity from the device to the head, the
                # head-frame position MNE expects of an electrode.
                chan["coord_frame"] = FIFF.FIFFV_COORD_HEAD
    place_coils(info["chs"], header["ch"], path)
    highpass, lowpass = _filters(header, sfreq, path)
    info["bads"] = [name for name, c in zip(names, channels) if c["left_out"]]
    dig, hpi_results = digitisation(header, info["chs"], info["dev_head_t"])
    with writable(info):
        info["meas_date"] = _meas_date(header, path)
        info["subject_info"] = _subject_info(header, path)
        if header["notes"].strip():
            info["description"] = header["notes"].strip()
        if highpass is not None:
            info["highpass"] = highpass
        if lowpass is not None:
            info["lowpass"] = lowpass
        info["dig"] = dig
        info["hpi_results"] = hpi_results
    return info, orig_units, unscaled


class _Reader:
    """The open Recording of one file of a Raw. A copy or an unpickled Raw
    gets a reader of the same path that opens the file when it first reads,
    as does a reader after close(): an open file is never shared or
    pickled. Each read holds the Recording it reads through, so a close()
    on another thread never ends a read under way: the file closes when
    the last of them ends, and later reads open it again. A file opened
    again must be the one the Raw describes (its identity): another one at
    the path, or one whose bytes changed, raises ValueError at each read."""

    def __init__(self, path, recording=None, identity=None):
        self._path = path
        self._lock = threading.Lock()
        self._held = None if recording is None else _Held(recording)
        self._identity = identity if recording is None else recording.identity()

    @contextlib.contextmanager
    def _recording(self):
        with self._lock:
            if self._held is None:
                self._held = _Held(Recording(self._path, self._identity))
            held = self._held
            held.readers += 1
        try:
            yield held.recording
        finally:
            with self._lock:
                held.readers -= 1
                last = held.readers == 0 and held is not self._held
            if last:
                held.recording.close()

    def read(self, channels, start, stop):
        with self._recording() as recording:
            return recording.read(channels, start, stop)

    def read_into(self, out, channels, start, stop, factors):
        with self._recording() as recording:
            recording.read_into(out, channels, start, stop, factors)

    def close(self):
        with self._lock:
            held, self._held = self._held, None
            idle = held is not None and held.readers == 0
        if idle:
            held.recording.close()

    def __deepcopy__(self, memo):
        return _Reader(self._path, identity=self._identity)

    def __getstate__(self):
        return {"path": self._path, "identity": self._identity}

    def __setstate__(self, state):
        self.__init__(state["path"], identity=state.get("identity"))


class _Held:
    """A Recording of a _Reader and the reads under way through it."""

    def __init__(self, recording):
        self.recording = recording
        self.readers = 0


class RawMegread(BaseRaw):
    """A recording of any format megread reads, as MNE-Python's Raw.

    Made by megread.read_raw, which describes the info; `header` is the
    header dict of megread.read_header.
    """

    @verbose
    def __init__(self, fname, preload=False, verbose=None):
        if isinstance(fname, bytes):
            fname = os.fsdecode(fname)
        if not isinstance(fname, (str, os.PathLike)):
            raise TypeError(f"fname must be path-like, got {type(fname).__name__}")
        fname = str(Path(fname).expanduser().absolute())
        logger.info(f"Reading {fname}")
        # The library refuses what is not a regular file with the errno of
        # its real cause (a FIFO is not "a directory"), never waiting on it.
        recording = Recording(fname)
        header = recording.header()
        # Raises now for samples that cannot be read at all.
        recording.read([], 0, 0)
        info, orig_units, unscaled = _build_info(header, recording.channels(), fname)
        if unscaled:
            warn(
                f"{fname}: values kept as read, not in SI units, for the unit texts of " + ", ".join(unscaled)
            )
        layout, trials, segments = recording.layout(), recording.trials(), recording.segments()
        points, held = layout["points_stored"], layout["points_held"]
        if held == 0:
            raise ValueError(f"{fname}: the file holds none of its {points} time points")
        if held < points:
            warn(f"{fname}: the file holds {held} of its {points} time points; reading those")
        super().__init__(
            info,
            preload,
            filenames=[fname],
            last_samps=[held - 1],
            raw_extras=[{"nchan": header["nchan"], "header": header, "reader": _Reader(fname, recording)}],
            orig_format="single",
            orig_units=orig_units,
            verbose=verbose,
        )
        # MNE finds the arguments of its own readers on the stack; these
        # are given here.
        self._init_kwargs = {"fname": fname, "preload": preload, "verbose": verbose}
        self.set_annotations(_annotations(trials, segments, info["sfreq"], held, fname))
        if self.preload:
            self.close()

    def close(self):
        """Closes the files; reading afterwards opens them again."""
        for extras in self._raw_extras:
            extras["reader"].close()

    def __dask_tokenize__(self):
        """What tells this Raw from another for dask (client.submit,
        dask.delayed): MNE's hash of its data once loaded; of a lazy Raw,
        which MNE cannot hash, its pickle (info, span, annotations and
        files by path) and the identity of its files (which another file
        put in the place of one never shares)."""
        if self.preload:
            return type(self).__name__, super().__hash__()
        files = []
        for name in self._filenames:
            files.append((str(name), identity_of(name)))
        return type(self).__name__, tuple(files), pickle.dumps(self)

    def __hash__(self):
        """MNE's hash of the data once loaded; of a lazy Raw, the hash of
        its dask token, so that dask (which hashes the arguments of a task)
        takes it too."""
        return hash(self.__dask_tokenize__())

    @property
    def header(self):
        """The header dict of the recording (megread.read_header)."""
        return self._raw_extras[0]["header"]

    @verbose
    def _read_segment(self, start=0, stop=None, sel=None, data_buffer=None, projector=None, verbose=None):
        """MNE's read of a span, into a buffer allocated without zeroing it:
        every value is read into it, and the zeros MNE would allocate cost
        more than the read (their pages are touched one by one). MNE asks
        for a buffer with None, and with True when it preloads."""
        first = int(start)
        last = self.n_times if stop is None else min(int(stop), self.n_times)
        make = data_buffer is None or (isinstance(data_buffer, (bool, np.bool_)) and bool(data_buffer))
        if make and first < last:
            rows = self.info["nchan"] if sel is None else len(np.arange(self.info["nchan"])[sel])
            data_buffer = np.empty((rows, last - first), self._dtype)
        return super()._read_segment(start, stop, sel, data_buffer, projector, verbose)

    def _read_segment_file(self, data, idx, fi, start, stop, cals, mult):
        """Reads time points start to stop - 1 of the channels idx (a slice
        or indices of the file's channels) into data, calibrated."""
        channels = np.arange(self._raw_extras[fi]["nchan"])[idx]
        reader = self._raw_extras[fi]["reader"]
        if mult is None and data.dtype == np.float64 and data.flags.c_contiguous and data.flags.writeable:
            # Straight into MNE's buffer, calibrated on the way.
            reader.read_into(data, channels, start, stop, np.ravel(cals))
        elif mult is None:
            data[:] = reader.read(channels, start, stop)
            data *= cals
        else:
            data[:] = mult @ reader.read(channels, start, stop)
