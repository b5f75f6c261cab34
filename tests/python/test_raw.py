"""read_raw: MNE-Python's Raw over megread on a recording of every
recognised format."""

import gc
import logging
import os
import pickle
import sys

import numpy as np
import pytest
from mne.io.constants import FIFF

import megread
from conftest import RECORDINGS, data_file, expected, recording

T, V, A, NONE = FIFF.FIFF_UNIT_T, FIFF.FIFF_UNIT_V, FIFF.FIFF_UNIT_A, FIFF.FIFF_UNIT_NONE

# The channels of native.raw: name, type, unit and factor to it.
NATIVE_CHANNELS = [
    ("MAG_1", "mag", T, 1e-15),
    ("GRAD_2", "mag", T, 1e-15),
    ("GRAD_3", "mag", T, 1e-12),
    ("REF_1", "ref_meg", T, 1e-15),
    ("REF_2", "ref_meg", T, 1.0),
    ("EEG_1", "eeg", V, 1e-6),
    ("EREF_1", "eeg", V, 1e-3),
    ("TRIG", "stim", NONE, 1.0),  # codes, whatever the unit text says
    ("FLAG", "stim", NONE, 1.0),
    ("AUX_1", "misc", V, 1e-3),
    ("11", "misc", NONE, 1.0),  # no label; "deg", kept as read
    ("MAG_X", "mag", T, 1.0),  # no unit text, kept as read
    ("EMU", "misc", V, 1e-6),  # an unknown type code; a Latin-1 micro sign
    ("EEG_1_14", "eeg", V, 1e-6),  # a repeated label; a UTF-8 micro sign
    ("NONE", "misc", A, 1.0),
    ("MAG_Z", "mag", T, 1e-15),
]

UNSCALED_WARNING = r"not in SI units, for the unit texts of 11 \('deg'\), MAG_X \(''\)$"


def read_raw(name, **kwargs):
    """read_raw of a recording, with the warning native.raw gives."""
    if name != "native":
        return megread.read_raw(recording(name), verbose=False, **kwargs)
    with pytest.warns(RuntimeWarning, match=UNSCALED_WARNING):
        return megread.read_raw(recording(name), verbose=False, **kwargs)


def si_samples(raw, name):
    """read_samples of every channel and time point, times each channel's
    factor to SI units."""
    path = recording(name)
    cals = np.array([ch["cal"] for ch in raw.info["chs"]])[:, np.newaxis]
    return megread.read_samples(path, range(raw.info["nchan"]), 0, raw.n_times) * cals


@pytest.mark.parametrize("name", RECORDINGS)
def test_get_data_is_read_samples_in_si_units(name):
    raw = read_raw(name)
    assert not raw.preload
    assert raw.info["sfreq"] == RECORDINGS[name][1]
    data = raw.get_data()
    np.testing.assert_array_equal(data, si_samples(raw, name))
    # ... and so what was written, in SI units.
    written = expected(recording(name), raw.info["nchan"])
    assert data.shape == written.shape
    np.testing.assert_allclose(
        data, written * np.array([ch["cal"] for ch in raw.info["chs"]])[:, None], rtol=1e-6
    )
    np.testing.assert_array_equal(read_raw(name, preload=True).get_data(), data)


def test_native_channels_names_types_and_units():
    raw = read_raw("native")
    assert raw.ch_names == [c[0] for c in NATIVE_CHANNELS]
    assert raw.get_channel_types() == [c[1] for c in NATIVE_CHANNELS]
    assert [ch["unit"] for ch in raw.info["chs"]] == [c[2] for c in NATIVE_CHANNELS]
    np.testing.assert_allclose([ch["cal"] for ch in raw.info["chs"]], [c[3] for c in NATIVE_CHANNELS])
    assert raw._orig_units["MAG_1"] == "fT" and raw._orig_units["11"] == "n/a"
    assert raw.header["ch"][10]["unit"] == "deg"


@pytest.mark.parametrize("name", ["runfile", "atb", "bmdsys", "dm10"])
def test_text_and_dm10_channel_types(name):
    types = {
        "runfile": ["mag", "ref_meg", "eeg", "misc", "stim"],  # TRIGGER carries codes
        "atb": ["mag", "mag", "ref_meg", "eeg", "stim", "stim"],
        "bmdsys": ["mag", "mag", "ref_meg", "eeg", "stim", "stim"],
        "dm10": ["mag", "mag", "ref_meg", "eeg", "misc", "stim"],
    }[name]
    assert read_raw(name).get_channel_types() == types


def test_loc_holds_the_first_coil_in_metres():
    chs = read_raw("native").info["chs"]
    for index in (0, 1, 3):  # coil 0 of channel c (from 1) at (c, 0, 100 + 10c) mm
        c = index + 1
        np.testing.assert_allclose(chs[index]["loc"][:3], [c / 1000, 0, (100 + 10 * c) / 1000])
        frame = chs[index]["loc"][3:12].reshape(3, 3)
        np.testing.assert_allclose(frame[2], [0.6, 0.0, 0.8], rtol=1e-6)
        np.testing.assert_allclose(frame @ frame.T, np.eye(3), atol=1e-12)
    # GRAD_2 has two coils: a coil type of its own (test_coils).
    assert chs[0]["coil_type"] == chs[3]["coil_type"] == FIFF.FIFFV_COIL_POINT_MAGNETOMETER
    # Another kind with a coil: its position only.
    np.testing.assert_allclose(chs[9]["loc"][:3], [0.010, 0.0, 0.200])
    assert np.isnan(chs[9]["loc"][3:]).all()
    # No coil: no position.
    assert np.isnan(chs[5]["loc"]).all()
    # A coil pointing nowhere: its position, no orientation.
    np.testing.assert_allclose(chs[15]["loc"][:3], [0.016, 0.0, 0.260])
    assert np.isnan(chs[15]["loc"][3:]).all()


def test_dm10_coils_from_the_built_in_layout():
    raw = read_raw("dm10")
    header = raw.header
    for index in range(3):  # the magnetic and reference channels
        coil = header["ch"][index]["pos"][0]
        np.testing.assert_allclose(raw.info["chs"][index]["loc"][:3], coil["r_s"]["comp"] / 1000)
        normal = coil["u_s"]["comp"] / np.linalg.norm(coil["u_s"]["comp"])
        np.testing.assert_allclose(raw.info["chs"][index]["loc"][9:12], normal, rtol=1e-6)


@pytest.mark.parametrize("name", RECORDINGS)
def test_pick_crop_and_filter(name):
    raw = read_raw(name)
    whole = raw.get_data()
    sfreq = raw.info["sfreq"]

    picked = raw.copy().pick([raw.ch_names[-1], raw.ch_names[0]])
    assert not picked.preload
    np.testing.assert_array_equal(picked.get_data(), whole[[-1, 0]])

    cropped = raw.copy().crop(tmin=10 / sfreq, tmax=500 / sfreq)
    np.testing.assert_array_equal(cropped.get_data(), whole[:, 10:501])
    np.testing.assert_array_equal(raw.get_data(picks=[1], start=100, stop=164), whole[[1], 100:164])

    filtered = raw.copy().load_data(verbose=False).filter(None, 40.0, verbose=False)
    after = filtered.get_data()
    data = [i for i, kind in enumerate(raw.get_channel_types()) if kind in ("mag", "eeg")]
    others = [i for i, kind in enumerate(raw.get_channel_types()) if kind in ("stim", "misc")]
    assert np.isfinite(after).all()
    assert not np.allclose(after[data], whole[data], rtol=1e-3, atol=0)
    np.testing.assert_array_equal(after[others], whole[others])


def test_projections_read_every_channel_they_need():
    raw = read_raw("native")
    eeg = [raw.ch_names.index(n) for n in ("EEG_1", "EREF_1", "EEG_1_14")]
    whole = raw.get_data()
    raw.set_eeg_reference("average", projection=True, verbose=False)
    raw.apply_proj(verbose=False)
    assert not raw.preload
    referenced = raw.get_data(picks=eeg[:1])
    np.testing.assert_allclose(referenced, whole[eeg[:1]] - whole[eeg].mean(axis=0), rtol=1e-9)


# The note the library gives MNE's logger each time it opens native.raw.
NOTE = "WARNING ! No master header found."


@pytest.fixture
def notes(capfd):
    """Counts the library's notes on native.raw that reached MNE's logger
    since the last count, with MNE's log level at debug, and checks that
    nothing reached standard error."""
    from mne.utils import use_log_level

    log = Messages()
    logging.getLogger("mne").addHandler(log)
    try:
        with use_log_level("debug"):

            def count():
                assert capfd.readouterr().err == ""
                new = log.texts.count(NOTE)
                log.texts.clear()
                return new

            yield count
    finally:
        logging.getLogger("mne").removeHandler(log)


class Messages(logging.Handler):
    """The texts that reach MNE's logger."""

    def __init__(self):
        super().__init__()
        self.texts = []

    def emit(self, record):
        self.texts.append(record.getMessage())


def open_files(path):
    """How many file descriptors of this process are open on `path`, once
    the Raw objects nobody holds are gone."""
    gc.collect()
    path = os.path.realpath(path)
    fds = "/proc/self/fd"
    links = []
    for fd in os.listdir(fds):
        try:
            links.append(os.readlink(os.path.join(fds, fd)))
        except OSError:
            pass  # the descriptor listdir itself used
    return links.count(path)


def test_a_lazy_raw_opens_its_file_once(notes):
    path = recording("native")
    with pytest.warns(RuntimeWarning, match=UNSCALED_WARNING):
        raw = megread.read_raw(path)
    assert notes() == 1
    assert open_files(path) == 1
    whole = raw.get_data()
    parts = [raw.get_data(start=start, stop=start + 300) for start in range(0, raw.n_times, 300)]
    np.testing.assert_array_equal(np.hstack(parts), whole)
    np.testing.assert_array_equal(raw.get_data(picks=[3, 1], start=17, stop=99), whole[[3, 1], 17:99])
    raw.crop(tmin=100 / raw.info["sfreq"])
    np.testing.assert_array_equal(raw.get_data(), whole[:, 100:])
    assert notes() == 0
    assert open_files(path) == 1

    # Closing gives the file back; a read after it opens the file again.
    with raw:
        pass
    assert open_files(path) == 0
    np.testing.assert_array_equal(raw.get_data(start=5, stop=9), whole[:, 105:109])
    assert notes() == 1
    assert open_files(path) == 1


def test_a_quiet_raw_says_nothing(capfd):
    log = Messages()
    logging.getLogger("mne").addHandler(log)
    capfd.readouterr()
    try:
        read_raw("native").get_data()
    finally:
        logging.getLogger("mne").removeHandler(log)
    assert log.texts == []
    assert capfd.readouterr() == ("", "")


def test_copies_and_pickles_read_through_a_file_of_their_own(notes):
    raw = read_raw("native")
    whole = raw.get_data()
    sfreq = raw.info["sfreq"]
    notes()

    cropped = raw.copy().crop(tmin=10 / sfreq, tmax=500 / sfreq).load_data()
    np.testing.assert_array_equal(cropped.get_data(), whole[:, 10:501])
    # ... and verbose=False silences the notes of an open.
    raw.copy().load_data(verbose=False)
    lazy = raw.copy().crop(tmin=20 / sfreq)
    for start in range(0, lazy.n_times, 400):
        np.testing.assert_array_equal(
            lazy.get_data(start=start, stop=start + 400), whole[:, 20 + start : 20 + start + 400]
        )
    np.testing.assert_array_equal(raw.get_data(), whole)
    # One open for each copy that read; the original kept its own.
    assert notes() == 2

    again = pickle.loads(pickle.dumps(raw.copy().crop(tmin=30 / sfreq)))
    np.testing.assert_array_equal(again.get_data(), whole[:, 30:])
    np.testing.assert_array_equal(raw.get_data(picks=[0]), whole[[0]])


def test_a_preloaded_raw_keeps_no_file_open():
    raw = read_raw("native", preload=True)
    assert open_files(recording("native")) == 0
    np.testing.assert_array_equal(raw.get_data(), read_raw("native").get_data())


def test_a_file_cut_short_gives_the_time_points_it_holds():
    path = data_file("truncated.raw")
    with pytest.warns(RuntimeWarning, match="holds 250 of its 300 time points"):
        raw = megread.read_raw(path, verbose=False)
    assert raw.n_times == 250
    np.testing.assert_array_equal(raw.get_data(), expected(path, 2))


@pytest.mark.parametrize(
    "file_name, error, match",
    [
        ("absent.raw", FileNotFoundError, "absent.raw"),
        ("notes.txt", ValueError, "not a recognised recording"),
        ("rtea.raw", ValueError, "RTE-A"),
    ],
)
def test_unreadable_recordings_raise_at_once(file_name, error, match):
    with pytest.raises(error, match=match):
        megread.read_raw(data_file(file_name))


@pytest.mark.parametrize(
    "text, unit, factor",
    [
        ("fT", T, 1e-15),
        ("pT", T, 1e-12),
        ("nT", T, 1e-9),
        ("T", T, 1.0),
        ("uV", V, 1e-6),
        ("\u00b5V", V, 1e-6),
        ("\u00c2\u00b5V", V, 1e-6),
        ("\u00ce\u00bcV", V, 1e-6),
        ("mV", V, 1e-3),
        (" V ", V, 1.0),
        ("kV", V, 1e3),
        ("mA", A, 1e-3),
        ("kA", A, 1e3),
    ],
)
def test_unit_texts(text, unit, factor):
    from megread._raw import si_unit

    assert si_unit(text) == (unit, factor)


@pytest.mark.parametrize("text", ["deg", "", "fT/cm", "xV", "bit", "v", "mm", "ms", "Hz", "\u03bcV"])
def test_unit_texts_not_known(text):
    from megread._raw import si_unit

    assert si_unit(text) is None


def test_a_raw_closed_while_other_threads_read_opens_again():
    import threading
    from concurrent.futures import ThreadPoolExecutor

    raw = read_raw("native")
    whole = raw.get_data()
    done = threading.Event()

    def close_again_and_again():
        while not done.is_set():
            raw.close()

    def read(k):
        start = (37 * k) % (raw.n_times - 64)
        return start, raw.get_data(start=start, stop=start + 64)

    # Threads switch as often as they can: a close lands between any two
    # steps of a read.
    interval = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)
    closer = threading.Thread(target=close_again_and_again)
    closer.start()
    try:
        with ThreadPoolExecutor(4) as pool:
            spans = list(pool.map(read, range(2000)))
    finally:
        done.set()
        closer.join()
        sys.setswitchinterval(interval)
    for start, got in spans:
        np.testing.assert_array_equal(got, whole[:, start : start + 64])
    raw.close()
    assert open_files(recording("native")) == 0
