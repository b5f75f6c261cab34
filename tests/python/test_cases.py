"""The table of cases (tests/cases/recordings.json, named by MEG_CASES)
through the Python module and the MNE reader: what the library says of each
recording, MNE's channel types, units and calibrations, the events
mne.find_events finds and the annotations of trials and segments."""

import json
import os
import warnings

import mne
import pytest
from mne.io.constants import FIFF

import megread
from conftest import data_file

with open(os.environ["MEG_CASES"]) as cases_file:
    CASES = json.load(cases_file)["recordings"]

# MNE's channel type and FIFF unit of the table's kinds and units.
TYPES = {
    "meg": "mag",
    "reference": "ref_meg",
    "eeg": "eeg",
    "trigger": "stim",
    "flag": "stim",
    "auxiliary": "misc",
    "other": "misc",
}
UNITS = {"T": FIFF.FIFF_UNIT_T, "V": FIFF.FIFF_UNIT_V, "A": FIFF.FIFF_UNIT_A}


def ids(case):
    return case["file"]


@pytest.mark.parametrize("case", CASES, ids=ids)
def test_the_module_says_what_the_table_states(case):
    with megread.Recording(data_file(case["file"])) as r:
        assert r.layout()["points_held"] == case["points"]
        assert [[c["kind"], c["unit"], c["factor"]] for c in r.channels()] == case["channels"]
        assert (0 if r.trigger() is None else r.trigger() + 1) == case["trigger"]
        assert [[t["start"], t["length"], t["pre"], t["type"], t["quality"]] for t in r.trials()] == case[
            "trials"
        ]
        assert [[s["start"], s["length"], s["type"]] for s in r.segments()] == case["segments"]


@pytest.mark.parametrize("case", CASES, ids=ids)
def test_the_mne_reader_says_what_the_table_states(case):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)
        raw = megread.read_raw(data_file(case["file"]), verbose=False)
    assert raw.n_times == case["points"]
    assert raw.get_channel_types() == [TYPES[kind] for kind, _, _ in case["channels"]]
    for chan, (kind, unit, factor) in zip(raw.info["chs"], case["channels"]):
        if unit:
            assert (chan["unit"], chan["cal"]) == (UNITS[unit], factor), chan["ch_name"]
        else:
            assert chan["cal"] == 1.0, chan["ch_name"]
    if "events" in case:
        found = []
        for k, (kind, _, _) in enumerate(case["channels"]):
            if TYPES[kind] != "stim":
                continue
            events = mne.find_events(
                raw,
                stim_channel=raw.ch_names[k],
                consecutive=True,
                initial_event=True,
                shortest_event=1,
                verbose=False,
            )
            found += [[k + 1, int(sample), float(value)] for sample, _, value in events]
        assert sorted(found, key=lambda e: (e[0], e[1])) == case["events"]
    sfreq = raw.info["sfreq"]
    onsets = {(a["description"], round(a["onset"] * sfreq)) for a in raw.annotations}
    for start, length, pre, kind, quality in case["trials"]:
        if start >= 0 and start + length <= case["points"]:
            assert (f"trial/type {kind}/quality {quality}", start + pre) in onsets
    for start, length, kind in case["segments"]:
        if start >= 0 and start + length <= case["points"]:
            assert (f"segment/type {kind}", start) in onsets
    assert len(raw.annotations) == sum(
        1 for s in case["trials"] + case["segments"] if s[0] >= 0 and s[0] + s[1] <= case["points"] and any(s)
    )
