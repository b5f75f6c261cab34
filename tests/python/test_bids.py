"""megread.write_bids: a data set of two subjects, one with a session of two
runs, that the BIDS validator passes without an error, whose FIF files hold
the samples of read_samples and whose tables say what the recordings hold;
its refusals, which leave the data set as it was; and anonymize, which
leaves nothing of the subject's identity in any file."""

import csv
import json
import os
import subprocess

import mne
import numpy as np
import pytest

import megread
from conftest import data_file
from megread._bids import FIND_EVENTS

# The recordings of the data set: (recording, subject, session, run,
# anonymize).
STUDY = [
    ("mne_native.raw", "01", "1", 1, False),
    ("mne_native.raw", "01", "1", 2, True),
    ("mne_session.raw", "02", None, None, False),
]

# What the header of mne_native.raw says of its subject, which no file of
# an anonymized recording may hold.
IDENTITY = [b"Ada", b"Lovelace", b"S042", b"1985", b"resting, eyes closed"]


def table(path):
    with open(path, encoding="utf-8", newline="") as f:
        return list(csv.DictReader(f, delimiter="\t"))


def sidecar(fif, suffix):
    """The file of `suffix` (channels.tsv, events.tsv, meg.json) beside a FIF."""
    return fif[: -len("meg.fif")] + suffix


@pytest.fixture(scope="module")
def study(tmp_path_factory):
    root = tmp_path_factory.mktemp("bids") / "study"
    fifs = [
        megread.write_bids(
            data_file(name), root, sub, "rest", session=ses, run=run, anonymize=anon, line_freq=50
        )
        for name, sub, ses, run, anon in STUDY
    ]
    return root, fifs


def test_the_validator_finds_no_error(study):
    root, _ = study
    validator = os.environ["MEG_BIDS_VALIDATOR"]
    assert os.access(validator, os.X_OK), f"{validator}: run scripts/install-deps.sh"
    done = subprocess.run([validator, "--json", str(root)], capture_output=True, text=True, timeout=120)
    report = json.loads(done.stdout)
    assert report["issues"]["errors"] == [], json.dumps(report["issues"]["errors"], indent=1)
    assert done.returncode == 0
    assert report["summary"]["subjects"] == ["01", "02"] and report["summary"]["sessions"] == ["1"]
    assert report["summary"]["modalities"] == ["MEG"]


def test_the_layout_and_the_files_of_the_data_set(study):
    root, fifs = study
    assert [os.path.relpath(f, root) for f in fifs] == [
        "sub-01/ses-1/meg/sub-01_ses-1_task-rest_run-1_meg.fif",
        "sub-01/ses-1/meg/sub-01_ses-1_task-rest_run-2_meg.fif",
        "sub-02/meg/sub-02_task-rest_meg.fif",
    ]
    for fif in fifs:
        for suffix in ("meg.json", "channels.tsv", "events.tsv", "events.json"):
            assert os.path.isfile(sidecar(fif, suffix))
    description = json.loads((root / "dataset_description.json").read_text())
    assert description["GeneratedBy"][0] == {
        "Name": "megread",
        "Version": megread.__version__,
        "Description": "megread.write_bids",
    }
    assert [row["participant_id"] for row in table(root / "participants.tsv")] == ["sub-01", "sub-02"]
    scans = table(root / "sub-01" / "ses-1" / "sub-01_ses-1_scans.tsv")
    assert [(row["filename"], row["acq_time"], row["anonymized"]) for row in scans] == [
        ("meg/sub-01_ses-1_task-rest_run-1_meg.fif", "2004-06-17T09:41:07.000000", "no"),
        ("meg/sub-01_ses-1_task-rest_run-2_meg.fif", "2000-01-01T00:00:00.000000", "yes"),
    ]
    assert os.path.isfile(root / "sub-02" / "sub-02_scans.tsv")
    assert os.path.isfile(root / "sub-01" / "ses-1" / "meg" / "sub-01_ses-1_coordsystem.json")
    meg = json.loads(open(sidecar(fifs[0], "meg.json")).read())
    assert meg["TaskName"] == "rest" and meg["PowerLineFrequency"] == 50 and meg["SamplingFrequency"] == 500
    assert meg["HardwareFilters"] == {
        "HighpassFilter": {"CutoffFrequency": 0.1},
        "LowpassFilter": {"CutoffFrequency": 100.0},
    }
    assert (meg["MEGChannelCount"], meg["MEGREFChannelCount"], meg["EEGChannelCount"]) == (4, 1, 3)
    assert meg["TriggerChannelCount"] == 1 and meg["RecordingDuration"] == 1999 / 500
    assert "Manufacturer" not in meg and "ManufacturersModelName" not in meg


@pytest.mark.parametrize("k", range(len(STUDY)))
def test_each_fif_holds_the_samples_and_the_tables_its_channels_and_events(study, k):
    _, fifs = study
    path = data_file(STUDY[k][0])
    fif = mne.io.read_raw_fif(fifs[k], verbose="error")
    with megread.Recording(path) as r:
        described = r.channels()
    # The samples as the file gives them, times the calibrations of the
    # FIF, which holds them as float32.
    cal = np.array([np.float32(c["factor"]) for c in described], float)[:, None]
    np.testing.assert_allclose(fif.get_data(), megread.read_samples(path) * cal, rtol=4e-16, atol=0)

    original = megread.read_raw(path, verbose="error")
    channels = table(sidecar(fifs[k], "channels.tsv"))
    assert [c["name"] for c in channels] == fif.ch_names == original.ch_names
    assert [c["name"] for c in channels if c["status"] == "bad"] == fif.info["bads"] == original.info["bads"]
    kinds = {"meg": ("MEGMAG", "MEGGRADAXIAL", "MEGGRADPLANAR"), "reference": ("MEGREFMAG",)}
    kinds.update(eeg=("EEG",), trigger=("TRIG",))
    for c, d in zip(channels, described):
        assert c["type"] in kinds[d["kind"]]
        assert c["units"] == {"meg": "T", "reference": "T", "eeg": "V", "trigger": "n/a"}[d["kind"]]
        assert float(c["sampling_frequency"]) == fif.info["sfreq"]

    events = table(sidecar(fifs[k], "events.tsv"))
    stim = [c["name"] for c in channels if c["type"] == "TRIG"]
    found = mne.find_events(original, stim_channel=stim, **FIND_EVENTS)
    triggers = [e for e in events if e["trial_type"].startswith("trigger/")]
    assert len(found) > 0
    assert [(int(e["sample"]), int(e["value"])) for e in triggers] == [(s, v) for s, _, v in found]
    assert all(float(e["onset"]) == int(e["sample"]) / 500 for e in events)
    trials = [e for e in events if e["trial_type"].startswith("trial/")]
    header_trials = [t for t in original.header["smpl"] if t["ntptot"]]
    assert [(int(e["sample"]), int(e["value"])) for e in trials] == [
        (t["start"] + t["ntppre"], t["type"]) for t in header_trials
    ]
    assert [float(e["duration"]) for e in trials] == [
        (t["ntptot"] - t["ntppre"]) / 500 for t in header_trials
    ]
    assert [e["onset"] for e in events] == sorted(e["onset"] for e in events)


def test_anonymize_leaves_no_identity_of_the_subject(study):
    root, fifs = study
    run1, run2 = fifs[0], fifs[1]
    # The recording as it is holds them, so the search would find them.
    assert all(word in open(run1, "rb").read() for word in IDENTITY[:3])
    anonymized = [fifs[1]] + [
        sidecar(run2, s) for s in ("meg.json", "channels.tsv", "events.tsv", "events.json")
    ]
    for name in anonymized + [root / "participants.tsv"]:
        content = open(name, "rb").read()
        for word in IDENTITY:
            assert word not in content, f"{name} holds {word}"
    info = mne.io.read_raw_fif(run2, verbose="error").info
    assert "birthday" not in info["subject_info"] and info["meas_date"].year == 2000
    assert table(root / "participants.tsv")[0]["age"] == "18"


@pytest.mark.parametrize(
    "arguments, error, message",
    [
        (dict(subject="0-1"), ValueError, "subject label must be letters and digits only"),
        (dict(task="rest_eyes"), ValueError, "task label must be letters and digits only"),
        (dict(session=""), ValueError, "session label must be letters and digits only"),
        (dict(run="1.5"), ValueError, "run label must be letters and digits only"),
        (dict(run=True), ValueError, "run label must be letters and digits only"),
        (dict(line_freq=-50), ValueError, "line_freq must be a positive number of Hz or None, not -50"),
        (dict(line_freq="50"), ValueError, "line_freq must be a positive number of Hz or None, not '50'"),
        (dict(fname=data_file("notes.txt")), ValueError, "not a recognised recording"),
        (dict(fname=data_file("absent.raw")), FileNotFoundError, "absent.raw"),
        (dict(run=1), FileExistsError, "sub-01_ses-1_task-rest_run-1_meg.fif: the data set holds"),
    ],
)
def test_refusals_leave_the_data_set_as_it_was(study, arguments, error, message):
    root, _ = study
    before = snapshot(root)
    call = dict(fname=data_file("mne_native.raw"), subject="01", task="rest", session="1", run=9)
    call.update(arguments)
    with pytest.raises(error, match=message):
        megread.write_bids(call.pop("fname"), root, **call)
    assert snapshot(root) == before


def test_a_save_that_fails_leaves_the_data_set_as_it_was(study, monkeypatch):
    root, _ = study
    before = snapshot(root)

    def fails(self, fname, **kwargs):
        with open(fname, "wb") as f:
            f.write(b"half a file")
        raise OSError(28, "No space left on device")

    monkeypatch.setattr(mne.io.BaseRaw, "save", fails)
    with pytest.raises(OSError, match="No space left"):
        megread.write_bids(data_file("mne_session.raw"), root, "03", "rest")
    assert snapshot(root) == before


def test_overwrite_writes_over_a_recording(study, tmp_path):
    root = tmp_path / "again"
    first = megread.write_bids(data_file("mne_session.raw"), root, "01", "rest")
    again = megread.write_bids(data_file("mne_native.raw"), root, "01", "rest", overwrite=True)
    assert again == first
    assert mne.io.read_raw_fif(again, verbose="error").ch_names[0] == "MAG_1"
    assert len(table(root / "sub-01" / "sub-01_scans.tsv")) == 1


def snapshot(root):
    """Every file under `root` with its content."""
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, root)] = f.read()
    return found
