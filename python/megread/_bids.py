"""A recording into a BIDS data set of MEG: the samples as FIF, written
through MNE from read_raw, with the sidecar files BIDS asks for beside it
and the data set's own files at its top.

Everything of one recording is made in a scratch folder first, the FIF
included, so that a recording MNE cannot take, or a write that fails,
leaves the data set as it was; the files then move into place by rename.
"""

import csv
import datetime
import io
import json
import os
import re
import shutil
import tempfile

import numpy as np
from mne import find_events
from mne.io.constants import FIFF

from ._coils import _AXIAL, _AXIAL_SECOND, _MAGNETOMETER, _PLANAR, _recording_coils
from ._compat import writable
from ._megread import Recording

# The BIDS version the data sets it writes follow (dataset_description.json's BIDSVersion).
BIDS_VERSION = "1.8.0"

# Labels of BIDS entities: letters and digits only.
_LABEL = re.compile(r"[A-Za-z0-9]+")

# The BIDS type of a channel by the library's kind; MEG channels by the
# class of their coils.
_TYPES = {"eeg": "EEG", "trigger": "TRIG", "flag": "TRIG", "auxiliary": "MISC", "other": "MISC"}
_MEG_TYPES = {
    ("meg", _MAGNETOMETER): "MEGMAG",
    ("meg", _AXIAL): "MEGGRADAXIAL",
    ("meg", _AXIAL_SECOND): "MEGGRADAXIAL",
    ("meg", _PLANAR): "MEGGRADPLANAR",
    ("reference", _MAGNETOMETER): "MEGREFMAG",
    ("reference", _AXIAL): "MEGREFGRADAXIAL",
    ("reference", _AXIAL_SECOND): "MEGREFGRADAXIAL",
    ("reference", _PLANAR): "MEGREFGRADPLANAR",
}
_UNITS = {FIFF.FIFF_UNIT_T: "T", FIFF.FIFF_UNIT_V: "V", FIFF.FIFF_UNIT_A: "A"}

_CHANNEL_COLUMNS = ["name", "type", "units", "sampling_frequency", "low_cutoff", "high_cutoff", "status"]
_EVENT_COLUMNS = ["onset", "duration", "sample", "value", "trial_type"]

# How the trigger codes are found: every change to a code other than 0,
# events of one time point too, a code at the first point included.
FIND_EVENTS = dict(consecutive=True, shortest_event=1, initial_event=True, verbose=False)

# The frame of the positions the reader gives.
_FRAME = (
    "The frame of the MEG coils as the recording gives it (MNE's device frame), in metres. "
    "The recording holds no fiducials: the head frame is taken to be this frame."
)

_README = """\
A MEG data set in BIDS, written by megread.write_bids from recordings that
megread reads: each recording as a FIF file written through MNE-Python, with
its channels, events, coordinate frames and acquisition details in the
sidecar files beside it. Positions are in the frame of the MEG coils; the
recordings hold no anatomical landmarks.
"""

_PARTICIPANTS = {
    "participant_id": {"Description": "Label of the participant"},
    "age": {"Description": "Age at the recording", "Units": "year"},
    "sex": {"Description": "Sex", "Levels": {"M": "male", "F": "female", "n/a": "not given"}},
    "hand": {"Description": "Handedness", "Levels": {"n/a": "not given"}},
    "weight": {"Description": "Body weight", "Units": "kg"},
    "height": {"Description": "Body height", "Units": "m"},
}

_SCANS = {
    "filename": {"Description": "The recording, from the folder of this file"},
    "acq_time": {"Description": "When the recording began (UTC)"},
    "anonymized": {
        "Description": "Whether the recording was anonymized",
        "Levels": {
            "yes": "names, identifiers and birthday removed; acq_time shifted as MNE's anonymize "
            "shifts the measurement date (to 2000-01-01), so it is not when the recording was made",
            "no": "as recorded",
        },
    },
}


def write_bids(
    fname, bids_root, subject, task, session=None, run=None, overwrite=False, anonymize=False, line_freq=None
):
    """Writes the recording `fname` into the BIDS data set at `bids_root`
    (see megread.write_bids); returns the path of its FIF file."""
    from . import read_raw

    labels = {
        "sub": _label(subject, "subject"),
        "ses": None if session is None else _label(session, "session"),
        "task": _label(task, "task"),
        "run": None if run is None else _label(run, "run"),
    }
    number = isinstance(line_freq, (int, float)) and not isinstance(line_freq, bool)
    if line_freq is not None and not (number and 0 < line_freq < float("inf")):
        raise ValueError(f"line_freq must be a positive number of Hz or None, not {line_freq!r}")
    bids_root = os.path.abspath(os.fspath(bids_root))
    subject_folder = os.path.join(bids_root, f"sub-{labels['sub']}")
    session_folder = (
        subject_folder if labels["ses"] is None else os.path.join(subject_folder, f"ses-{labels['ses']}")
    )
    meg_folder = os.path.join(session_folder, "meg")
    existing = _recording_files(meg_folder, _name(labels, ("sub", "ses", "task", "run")))
    if existing and not overwrite:
        raise FileExistsError(
            f"{existing[0]}: the data set holds this recording already (overwrite=True writes over it)"
        )

    raw = read_raw(fname)
    try:
        return _write(raw, labels, bids_root, meg_folder, existing, anonymize, line_freq)
    finally:
        raw.close()


def _write(raw, labels, bids_root, meg_folder, existing, anonymize, line_freq):
    """Writes the recording of `raw` into the data set: its files in
    `meg_folder` in place of those `existing`, then the tables."""
    from . import __version__

    session_folder = os.path.dirname(meg_folder)
    prefix = _name(labels, ("sub", "ses"))
    stem = _name(labels, ("sub", "ses", "task", "run"))
    with Recording(raw.filenames[0]) as opened:
        kinds = [c["kind"] for c in opened.channels()]
        width = opened.layout()["value_width"]
    header = raw.header
    participant = _participant(raw.info, anonymize)
    if anonymize:
        raw.anonymize(daysback=None, keep_his=False)
        with writable(raw.info):
            subject_info = raw.info["subject_info"]
            if subject_info is not None:
                subject_info.pop("birthday", None)

    scratch = tempfile.mkdtemp(prefix=".megread-bids-", dir=_nearest_folder(meg_folder))
    try:
        written = os.path.join(scratch, stem + "_meg.fif")
        # 16-bit samples fit float32 whole; wider ones go as float64.
        raw.save(written, fmt="single" if width <= 2 else "double", split_naming="bids", verbose="error")
        fifs = sorted(n for n in os.listdir(scratch) if n.endswith("_meg.fif"))
        events, levels = _events(raw, kinds)
        files = {
            stem + "_meg.json": _json(_sidecar(raw, header, kinds, labels["task"], line_freq)),
            stem + "_channels.tsv": _tsv(_channels(raw, header, kinds), _CHANNEL_COLUMNS),
            stem + "_events.tsv": _tsv(events, _EVENT_COLUMNS),
            stem + "_events.json": _json(_events_sidecar(levels)),
            prefix + "_coordsystem.json": _json(_coordsystem(raw)),
        }
        for name, text in files.items():
            with open(os.path.join(scratch, name), "w", encoding="utf-8", newline="") as f:
                f.write(text)
        # Nothing of the data set has changed so far.
        os.makedirs(meg_folder, exist_ok=True)
        for old in existing:
            os.remove(old)
        for name in fifs + list(files):
            os.replace(os.path.join(scratch, name), os.path.join(meg_folder, name))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    _write_new(os.path.join(bids_root, "dataset_description.json"), _json(_description(__version__)))
    _write_new(os.path.join(bids_root, "README"), _README)
    _write_new(os.path.join(bids_root, "participants.json"), _json(_PARTICIPANTS))
    participant["participant_id"] = f"sub-{labels['sub']}"
    _update_rows(
        os.path.join(bids_root, "participants.tsv"), "participant_id", [participant], lambda row: False
    )
    acq_time = raw.info["meas_date"]
    rows = [
        {
            "filename": f"meg/{name}",
            "acq_time": "n/a" if acq_time is None else acq_time.strftime("%Y-%m-%dT%H:%M:%S.%f"),
            "anonymized": "yes" if anonymize else "no",
        }
        for name in fifs
    ]
    scans = os.path.join(session_folder, prefix + "_scans.tsv")
    # The rows of the files the recording had before (split otherwise).
    mine = re.compile("meg/" + re.escape(stem) + r"(_split-\d+)?_meg\.fif")
    _update_rows(scans, "filename", rows, lambda row: bool(mine.fullmatch(row.get("filename") or "")))
    _write_new(scans[: -len(".tsv")] + ".json", _json(_SCANS))
    return os.path.join(meg_folder, fifs[0])


def _label(value, what):
    """The text of a BIDS label: letters and digits only (an int is its
    digits)."""
    if isinstance(value, int) and not isinstance(value, bool) and value >= 0:
        value = str(value)
    if not isinstance(value, str) or not _LABEL.fullmatch(value):
        raise ValueError(f"the {what} label must be letters and digits only, not {value!r}")
    return value


def _name(labels, keys):
    return "_".join(f"{key}-{labels[key]}" for key in keys if labels[key] is not None)


def _recording_files(meg_folder, stem):
    """The files of the recording `stem` in `meg_folder`: its FIF (split
    or not) first, then its sidecars."""
    if not os.path.isdir(meg_folder):
        return []
    pattern = re.compile(
        re.escape(stem) + r"(_split-\d+)?_(meg\.fif|meg\.json|channels\.tsv|events\.tsv|events\.json)"
    )
    found = [n for n in os.listdir(meg_folder) if pattern.fullmatch(n)]
    return [os.path.join(meg_folder, n) for n in sorted(found, key=lambda n: (not n.endswith(".fif"), n))]


def _nearest_folder(path):
    """The nearest folder above or at `path` that exists."""
    while not os.path.isdir(path):
        parent = os.path.dirname(path)
        if parent == path:
            break
        path = parent
    return path


def _json(content):
    return json.dumps(content, indent=4, ensure_ascii=False) + "\n"


def _tsv(rows, columns):
    """Rows of dicts as a tab-separated table with a header line; an empty
    cell is "n/a"."""
    out = io.StringIO()
    writer = csv.DictWriter(out, columns, delimiter="\t", lineterminator="\n")
    writer.writeheader()
    for row in rows:
        writer.writerow({c: "n/a" if row.get(c) in (None, "") else row[c] for c in columns})
    return out.getvalue()


def _number(value):
    """A number for a table or a sidecar: "n/a" for none; a float that
    came from the header's float32 as the float32 prints it (0.1, not
    0.10000000149011612)."""
    if value is None or (isinstance(value, float) and not np.isfinite(value)):
        return "n/a"
    if isinstance(value, float) and float(np.float32(value)) == value:
        return float(str(np.float32(value)))
    return value


def _channel_types(header, kinds):
    """The BIDS type of each channel."""
    placed, geometries = _recording_coils(header["ch"])
    types = []
    for kind, place in zip(kinds, placed):
        if kind in ("meg", "reference"):
            number = None if place is None else place[0]
            cls = _MAGNETOMETER if number is None else geometries[number].coil_class()
            types.append(_MEG_TYPES[kind, cls])
        else:
            types.append(_TYPES[kind])
    return types


def _channels(raw, header, kinds):
    info = raw.info
    rows = []
    for chan, kind, kind_type in zip(info["chs"], kinds, _channel_types(header, kinds)):
        rows.append(
            {
                "name": chan["ch_name"],
                "type": kind_type,
                "units": "n/a" if kind_type == "TRIG" else _UNITS.get(chan["unit"], "n/a"),
                "sampling_frequency": _number(info["sfreq"]),
                "low_cutoff": _number(info["highpass"]),
                "high_cutoff": _number(info["lowpass"]),
                "status": "bad" if chan["ch_name"] in info["bads"] else "good",
            }
        )
    return rows


def _filters(header):
    """The hardware and software filters of the header, as BIDS objects
    ("n/a" where there are none)."""
    hardware = {}
    if header["hw_low_fr"] > 0:
        hardware["HighpassFilter"] = {"CutoffFrequency": _number(float(header["hw_low_fr"]))}
    if header["hw_hig_fr"] > 0:
        hardware["LowpassFilter"] = {"CutoffFrequency": _number(float(header["hw_hig_fr"]))}
    if header["hw_comb"]:
        hardware["CombFilter"] = {"Setting": int(header["hw_comb"])}
    software = {}
    if header["sw_hig_tc"] > 0:
        software["HighpassFilter"] = {"TimeConstant": _number(float(header["sw_hig_tc"]))}
    return hardware or "n/a", software or "n/a"


def _sidecar(raw, header, kinds, task, line_freq):
    info = raw.info
    hardware, software = _filters(header)
    types = _channel_types(header, kinds)
    dig_kinds = {d["kind"] for d in info["dig"] or ()}

    def count(*names):
        return sum(t in names for t in types)

    return {
        "TaskName": task,
        "SamplingFrequency": info["sfreq"],
        "PowerLineFrequency": "n/a" if line_freq is None else line_freq,
        "DewarPosition": "n/a",
        "SoftwareFilters": software,
        "HardwareFilters": hardware,
        "DigitizedLandmarks": False,
        "DigitizedHeadPoints": FIFF.FIFFV_POINT_EXTRA in dig_kinds,
        "MEGChannelCount": count("MEGMAG", "MEGGRADAXIAL", "MEGGRADPLANAR"),
        "MEGREFChannelCount": count("MEGREFMAG", "MEGREFGRADAXIAL", "MEGREFGRADPLANAR"),
        "EEGChannelCount": count("EEG"),
        "EOGChannelCount": 0,
        "ECGChannelCount": 0,
        "EMGChannelCount": 0,
        "MiscChannelCount": count("MISC"),
        "TriggerChannelCount": count("TRIG"),
        "RecordingDuration": float(raw.times[-1]),
        "RecordingType": "continuous",
        "ContinuousHeadLocalization": False,
    }


def _coordsystem(raw):
    info = raw.info
    content = {
        "MEGCoordinateSystem": "Other",
        "MEGCoordinateUnits": "m",
        "MEGCoordinateSystemDescription": _FRAME,
    }
    coils = [d for d in info["dig"] or () if d["kind"] == FIFF.FIFFV_POINT_HPI]
    if coils:
        content["HeadCoilCoordinates"] = {f"coil{d['ident']}": [float(v) for v in d["r"]] for d in coils}
        content["HeadCoilCoordinateSystem"] = "Other"
        content["HeadCoilCoordinateUnits"] = "m"
        content["HeadCoilCoordinateSystemDescription"] = _FRAME
    if any(d["kind"] == FIFF.FIFFV_POINT_EEG for d in info["dig"] or ()):
        content["EEGCoordinateSystem"] = "Other"
        content["EEGCoordinateUnits"] = "m"
        content["EEGCoordinateSystemDescription"] = _FRAME
    return content


def _events(raw, kinds):
    """The rows of events.tsv, by onset: the codes of the trigger channels
    (as mne.find_events finds them with FIND_EVENTS) and the trials and
    segments of the annotations; and the trial types with what they mean."""
    sfreq = raw.info["sfreq"]
    found = []
    levels = {}
    stim = [name for name, kind in zip(raw.ch_names, kinds) if kind in ("trigger", "flag")]
    if stim:
        for sample, _, code in find_events(raw, stim_channel=stim, **FIND_EVENTS):
            kind = f"trigger/{code}"
            levels[kind] = f"code {code} on a trigger channel"
            found.append((int(sample), 0.0, int(code), kind))
    for annotation in raw.annotations:
        description = annotation["description"]
        sample = int(round(annotation["onset"] * sfreq))
        if description.startswith("trial/"):
            value = int(description.split("/")[1].split()[1])
            levels[description] = "a trial from its trigger to its end, by its type and quality"
        else:
            value = int(description.split()[1])
            levels[description] = "a segment of the recording, by its type"
        found.append((sample, float(annotation["duration"]), value, description))
    found.sort(key=lambda e: (e[0], e[3]))
    rows = [
        {"onset": sample / sfreq, "duration": duration, "sample": sample, "value": value, "trial_type": kind}
        for sample, duration, value, kind in found
    ]
    return rows, levels


def _events_sidecar(levels):
    return {
        "onset": {"Description": "When the event begins, from the first sample", "Units": "s"},
        "duration": {"Description": "How long the event lasts (0 for a trigger code)", "Units": "s"},
        "sample": {"Description": "The sample of the onset, from 0"},
        "value": {"Description": "The trigger code, or the type of the trial or segment"},
        "trial_type": {"Description": "What the event is", "Levels": dict(sorted(levels.items()))},
    }


def _description(version):
    return {
        "Name": "MEG recordings",
        "BIDSVersion": BIDS_VERSION,
        "DatasetType": "raw",
        "GeneratedBy": [{"Name": "megread", "Version": version, "Description": "megread.write_bids"}],
    }


def _participant(info, anonymize):
    """The row of participants.tsv of the subject of `info`: age at the
    recording, sex, weight and height (none of the last two when
    anonymized, as MNE's anonymize clears them)."""
    subject = info["subject_info"] or {}
    age = "n/a"
    birthday, when = subject.get("birthday"), info["meas_date"]
    if birthday is not None and when is not None:
        born = datetime.date(*birthday)
        years = when.year - born.year - ((when.month, when.day) < (born.month, born.day))
        age = years if years >= 0 else "n/a"
    sex = {FIFF.FIFFV_SUBJ_SEX_MALE: "M", FIFF.FIFFV_SUBJ_SEX_FEMALE: "F"}.get(subject.get("sex"), "n/a")
    keep = not anonymize
    return {
        "participant_id": None,
        "age": age,
        "sex": sex,
        "hand": "n/a",
        "weight": _number(subject.get("weight")) if keep else "n/a",
        "height": _number(subject.get("height")) if keep else "n/a",
    }


def _write_new(path, text):
    """Writes `path` unless it exists: the data set's own files are the
    user's once written."""
    if not os.path.exists(path):
        _replace(path, text)


def _replace(path, text):
    """Writes `path` whole or not at all."""
    folder = os.path.dirname(path)
    os.makedirs(folder, exist_ok=True)
    fd, temporary = tempfile.mkstemp(prefix=".megread-", dir=folder)
    try:
        with os.fdopen(fd, "w", encoding="utf-8", newline="") as f:
            f.write(text)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def _update_rows(path, key, rows, replaces):
    """Adds `rows` to the table at `path` (sorted by `key`). A row of the
    table for which replaces(row) is true goes; one of the same `key` as a
    new row gives way to it but keeps the columns it has that the new row
    has not (a column the user added)."""
    columns = list(rows[0])
    old = []
    if os.path.exists(path):
        with open(path, encoding="utf-8", newline="") as f:
            reader = csv.DictReader(f, delimiter="\t")
            columns += [c for c in reader.fieldnames or () if c not in columns]
            old = list(reader)
    new = {row[key]: row for row in rows}
    table = []
    for row in old:
        if row.get(key) in new:
            new[row[key]] = {**row, **new[row[key]]}
        elif not replaces(row):
            table.append(row)
    _replace(path, _tsv(sorted(table + list(new.values()), key=lambda row: row[key]), columns))
