"""read_header, read_samples and Recording on a recording of every
recognised format."""

import logging
import os
import pathlib
import pickle
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import megread
from conftest import RECORDINGS, data_file, expected, recording

# The fields of megmeta's struct, in its order.
MEGMETA_FIELDS = """
stname stver stendian first_name last_name id notes sub_info time date nchan nelech
nelerefch nmagch nmagrefch nauxch nparamch ndigitch nflagch data_type smpfq hw_low_fr
hw_hig_fr hw_comb sw_hig_tc compensation ntpdata no_segments sgmt nsmpl smpl nrefchan
ref_ch ntpref raw_header_type header_type conf_file header_size start_reference
start_data rawfile multiplexed_data isns ch r_center u_center th_center fi_center
rotation_angle cosdir irefsys num_markers i_coil marker best_chi cup_vertex_center
cup_fi_center cup_rotation_angle dist_a1_a2 dist_inion_nasion max_circ
nasion_vertex_inion security ave_alignement itri ntpch ntppre navrg nover nave_filt
ave_filt stdev bas_start bas_end source_files ichtpl ntptpl ifitpl corlim tpl_filt dummy
""".split()


def test_header_has_megmeta_fields_as_python_values():
    h = megread.read_header(recording("native"))
    assert list(h) == MEGMETA_FIELDS
    assert len(MEGMETA_FIELDS) == 81
    assert h["stname"] == "SQ_BIOMAG"
    assert h["nchan"] == 16 and isinstance(h["nchan"], int)
    assert h["smpfq"] == 500.0 and isinstance(h["smpfq"], float)
    assert len(h["ch"]) == 16
    mag = h["ch"][0]
    assert (mag["label"], mag["unit"], mag["type"], mag["ncoils"]) == ("MAG_1", "fT", 2, 1)
    assert (mag["amvbit"], mag["calib"]) == (2.0, 4.0)
    assert mag["wgt"].dtype == np.float64 and mag["wgt"].shape == (10,)
    np.testing.assert_array_equal(mag["pos"][0]["r_s"]["comp"], [1.0, 0.0, 110.0])
    np.testing.assert_allclose(mag["pos"][0]["u_s"]["comp"], [0.6, 0.0, 0.8], rtol=1e-7)
    assert len(mag["pos"]) == 10
    # Texts one character per byte: a Latin-1 micro sign, and the two bytes
    # of a UTF-8 one.
    assert h["ch"][12]["unit"] == "\u00b5V"
    assert h["ch"][13]["unit"] == "\u00c2\u00b5V"
    assert h["ref_ch"].dtype == np.int64
    assert [sorted(row) for row in h["cosdir"]] == [["comp"]] * 3
    assert h["sub_info"]["sex"] == ""


def test_header_tables_hold_entries_in_use_or_all():
    path = recording("native")
    h = megread.read_header(path)
    assert (len(h["ch"]), len(h["smpl"]), len(h["sgmt"]), len(h["marker"])) == (
        h["nchan"],
        h["nsmpl"],
        h["no_segments"],
        h["num_markers"],
    )
    full = megread.read_header(path, all_entries=True)
    assert (len(full["ch"]), len(full["smpl"]), len(full["sgmt"]), len(full["marker"])) == (640, 4096, 5, 64)
    assert full["ch"][0]["label"] == "MAG_1"
    assert full["ch"][639]["label"] == ""


@pytest.mark.parametrize("name", RECORDINGS)
def test_every_format_reads_as_written(name):
    path = recording(name)
    h = megread.read_header(pathlib.Path(path))
    assert h["stname"] == "SQ_BIOMAG"
    assert h["smpfq"] == RECORDINGS[name][1]
    want = expected(path, h["nchan"])
    nchan, ntp = want.shape
    assert len(h["ch"]) == nchan

    whole = megread.read_samples(path, range(nchan), 0, ntp)
    assert whole.dtype == np.float64 and whole.shape == (nchan, ntp)
    assert whole.flags.c_contiguous
    np.testing.assert_allclose(whole, want, rtol=1e-6, atol=0)

    # Any order, repeats, a span inside, a numpy index array, the last point.
    picks = np.array([nchan - 1, 0, nchan - 1])
    np.testing.assert_allclose(megread.read_samples(path, picks, 7, 19), want[picks, 7:19], rtol=1e-6)
    np.testing.assert_allclose(megread.read_samples(path, [1], ntp - 1, ntp), want[[1], -1:], rtol=1e-6)


def _same(a, b):
    """Whether two header values are equal: dicts, lists, arrays, scalars."""
    if isinstance(a, dict):
        return isinstance(b, dict) and list(a) == list(b) and all(_same(a[k], b[k]) for k in a)
    if isinstance(a, list):
        return isinstance(b, list) and len(a) == len(b) and all(map(_same, a, b))
    if isinstance(a, np.ndarray):
        return isinstance(b, np.ndarray) and a.dtype == b.dtype and np.array_equal(a, b)
    return type(a) is type(b) and a == b


@pytest.mark.parametrize("name", RECORDINGS)
def test_recording_gives_what_the_calls_give_and_notes_only_at_open(name, capfd):
    path = recording(name)
    header = megread.read_header(path)
    nchan = header["nchan"]
    ntp = expected(path, nchan).shape[1]
    picks = np.array([nchan - 1, 0, nchan - 1])
    requests = [(range(nchan), 0, ntp), (picks, 7, 19), ([1], ntp - 1, ntp), ([], 3, 9), (picks, 5, 5)]
    capfd.readouterr()
    with megread.Recording(pathlib.Path(path)) as r:
        capfd.readouterr()
        headers = r.header(), r.header(all_entries=True)
        spans = [r.read(*request) for request in requests]
        assert capfd.readouterr().err == ""
        assert not r.closed
    assert r.closed
    assert _same(headers[0], header)
    assert _same(headers[1], megread.read_header(path, all_entries=True))
    for got, request in zip(spans, requests):
        assert got.dtype == np.float64 and got.flags.c_contiguous
        np.testing.assert_array_equal(got, megread.read_samples(path, *request))


def test_threads_reading_one_recording_get_every_value_right():
    path = recording("native")
    whole = megread.read_samples(path, range(16), 0, 2000)

    def reads(k):
        for i in range(30):
            start = (k * 131 + i * 57) % 1900
            channels = [k, 15 - k, (k + i) % 16]
            np.testing.assert_array_equal(
                r.read(channels, start, start + 100), whole[channels, start : start + 100]
            )

    with megread.Recording(path) as r, ThreadPoolExecutor(8) as pool:
        list(pool.map(reads, range(8)))


def test_closed_recording():
    r = megread.Recording(recording("native"))
    assert repr(r) == f"<megread.Recording {recording('native')!r}>"
    r.close()
    r.close()
    assert r.closed and repr(r).endswith(" (closed)>")
    for call in (lambda: r.read([0], 0, 1), lambda: r.header(), lambda: r.__enter__()):
        with pytest.raises(ValueError, match="I/O operation on a closed recording"):
            call()


def test_empty_requests_give_empty_arrays():
    path = recording("native")
    assert megread.read_samples(path, [], 0, 10).shape == (0, 10)
    assert megread.read_samples(path, [0, 3], 5, 5).shape == (2, 0)
    assert megread.read_samples(path, [], 2000, 2000).shape == (0, 0)


def _missing():
    return data_file("absent.raw")


def _open(file_name):
    return megread.Recording(data_file(file_name))


@pytest.mark.parametrize(
    "call, error, match",
    [
        (lambda: megread.read_samples(_missing(), [0], 0, 1), FileNotFoundError, "absent.raw"),
        (lambda: megread.read_header(_missing()), FileNotFoundError, "absent.raw"),
        (lambda: megread.read_header(os.path.dirname(_missing())), IsADirectoryError, "data"),
        (lambda: megread.read_header(data_file("notes.txt")), ValueError, "not a recognised recording"),
        (
            lambda: megread.read_samples(data_file("notes.txt"), [0], 0, 1),
            ValueError,
            "not a recognised recording",
        ),
        (
            lambda: megread.read_samples(recording("native"), [16], 0, 1),
            ValueError,
            r"channel 16 outside 0 to 15",
        ),
        (
            lambda: megread.read_samples(recording("native"), [0, -1], 0, 1),
            ValueError,
            r"channel -1 outside 0 to 15",
        ),
        (lambda: megread.read_samples(recording("native"), [0], -1, 1), ValueError, "start -1 and stop 1"),
        (
            lambda: megread.read_samples(recording("native"), [0], 0, 2001),
            ValueError,
            r"2000 time points \(0 <= start <= stop <= 2000\)",
        ),
        (lambda: megread.read_samples(recording("native"), [0], 5, 4), ValueError, "start 5 and stop 4"),
        (lambda: megread.read_samples(data_file("truncated.raw"), [0], 0, 300), ValueError, "cut short"),
        (lambda: megread.read_samples(data_file("rtea.raw"), [0], 0, 1), ValueError, "RTE-A"),
        (lambda: megread.read_header(3), TypeError, "path must be str, bytes or os.PathLike, not int"),
        (lambda: megread.read_samples(recording("native"), [0.5], 0, 1), TypeError, ""),
        (lambda: megread.read_samples(recording("native"), [0], 0.0, 1), TypeError, ""),
        # A Recording raises as the calls do, when it opens or when it reads.
        (lambda: _open("absent.raw"), FileNotFoundError, "absent.raw"),
        (lambda: megread.Recording(os.path.dirname(_missing())), IsADirectoryError, "data"),
        (lambda: _open("notes.txt"), ValueError, "not a recognised recording"),
        (lambda: megread.Recording(3), TypeError, "path must be str, bytes or os.PathLike, not int"),
        (lambda: _open("native.raw").read([16], 0, 1), ValueError, r"channel 16 outside 0 to 15"),
        (lambda: _open("native.raw").read([0], 0, 2001), ValueError, r"0 <= start <= stop <= 2000\)"),
        (lambda: _open("native.raw").read([0], 5, 4), ValueError, "start 5 and stop 4"),
        (lambda: _open("native.raw").read([0.5], 0, 1), TypeError, ""),
        (lambda: _open("truncated.raw").read([0], 0, 300), ValueError, "cut short"),
        (lambda: _open("rtea.raw").read([0], 0, 1), ValueError, "RTE-A"),
    ],
)
def test_failures_raise(call, error, match):
    with pytest.raises(error, match=match):
        call()


def test_file_not_found_names_the_file():
    with pytest.raises(FileNotFoundError) as caught:
        megread.read_header(_missing())
    assert caught.value.filename == _missing()


def test_a_file_cut_short_reads_up_to_its_end():
    path = data_file("truncated.raw")
    assert megread.read_header(path)["ntpdata"] == 300
    np.testing.assert_array_equal(megread.read_samples(path, [0, 1], 0, 250), expected(path, 2))


def test_mne_defaults_read_every_channel_to_the_end():
    path = recording("native")
    whole = megread.read_samples(path, range(16), 0, 2000)
    np.testing.assert_array_equal(megread.read_samples(path), whole)
    np.testing.assert_array_equal(megread.read_samples(path, [3, 1], 1990), whole[[3, 1], 1990:])
    np.testing.assert_array_equal(megread.read_samples(path, stop=7), whole[:, :7])
    with megread.Recording(path) as r:
        np.testing.assert_array_equal(r.read(), whole)
        np.testing.assert_array_equal(r.read(start=1999), whole[:, 1999:])


def test_read_into_fills_the_array_given_with_factors():
    path = recording("native")
    whole = megread.read_samples(path)
    factors = np.arange(1.0, 4.0)
    with megread.Recording(path) as r:
        out = np.full((3, 50), np.nan)
        r.read_into(out, [5, 0, 5], 10, 60, factors)
        np.testing.assert_array_equal(out, whole[[5, 0, 5], 10:60] * factors[:, None])
        for bad in (np.zeros((3, 50), np.float32), np.zeros((50, 3)).T, np.zeros((3, 49))):
            with pytest.raises(ValueError, match="read_into needs"):
                r.read_into(bad, [5, 0, 5], 10, 60, factors)
        with pytest.raises(ValueError, match="one factor per channel"):
            r.read_into(out, [5, 0, 5], 10, 60, factors[:2])


def test_library_messages_reach_the_logger_and_warnings_not_stderr(capfd, caplog):
    caplog.set_level(logging.DEBUG, logger="mne")
    capfd.readouterr()
    with pytest.warns(RuntimeWarning) as caught:
        megread.read_header(data_file("warned.run"))
    assert [str(w.message) for w in caught] == [
        "WARNING! Total number of channels different from the sum of all channels of different kind"
    ]
    megread.read_samples(recording("native"), [0], 0, 1)
    notes = [(r.name, r.levelname, r.getMessage()) for r in caplog.records]
    assert ("mne", "DEBUG", "WARNING ! No master header found.") in notes
    assert capfd.readouterr() == ("", "")


# Every way in, each of which looks for browser.ini and a master header.
OPENS = {
    "read_header": lambda path: megread.read_header(path),
    "read_samples": lambda path: megread.read_samples(path, [0], 0, 1),
    "Recording": lambda path: megread.Recording(path).close(),
    "read_raw": lambda path: megread.read_raw(path, verbose=None).get_data(start=0, stop=1),
}


class Records(logging.Handler):
    """The records that reach MNE's logger, but those of MNE itself."""

    def __init__(self):
        super().__init__()
        self.seen = []

    def emit(self, record):
        if not record.getMessage().startswith("Reading "):
            self.seen.append((record.levelname, record.getMessage()))


@pytest.mark.parametrize("how", OPENS)
@pytest.mark.parametrize("site", ["configured", "no browser.ini"])
def test_notes_are_debug_and_quiet_at_mne_default_level(how, site, monkeypatch, tmp_path):
    import mne

    if site == "no browser.ini":
        monkeypatch.setenv("HOME", str(tmp_path))
    path = recording("swapped")  # a raw file: the master-header lookup runs
    logged = {}
    for level in ("info", "debug"):
        records = Records()
        logging.getLogger("mne").addHandler(records)
        try:
            with mne.utils.use_log_level(level):
                OPENS[how](path)
        finally:
            logging.getLogger("mne").removeHandler(records)
        logged[level] = records.seen
    assert logged["info"] == []
    library = logged["debug"]
    assert {level for level, _ in library} == {"DEBUG"}
    assert ("DEBUG", "WARNING ! No master header found.") in library
    missing = ("DEBUG", "ERROR !  Configuration file not found.")
    assert (missing in library) == (site == "no browser.ini")
    assert any(text.startswith("env_path_root: ") for _, text in library) == (site == "configured")


@pytest.mark.parametrize("name", ["big_multiplexed.raw", "big_blocks.raw"])
def test_reads_of_many_pieces_give_what_small_reads_give(name):
    path = data_file(name)
    with megread.Recording(path) as r:
        nchan, ntp = r.header()["nchan"], r.layout()["points_held"]
        want = expected(path, nchan)
        whole = r.read()
        np.testing.assert_allclose(whole, want, rtol=1e-6, atol=0)
        step = 1000  # a few KiB a read: one piece each
        np.testing.assert_array_equal(
            np.hstack([r.read(None, t, min(t + step, ntp)) for t in range(0, ntp, step)]), whole
        )
        # Any order and repeats, a span that starts and ends inside pieces,
        # and factors on the way.
        picks = [nchan - 1, 0, nchan - 1, 1] * 3
        start, stop = 4099, ntp - 17
        factors = np.arange(1, len(picks) + 1, dtype=float)
        out = np.full((len(picks), stop - start), np.nan)
        r.read_into(out, picks, start, stop, factors)
        np.testing.assert_array_equal(out, whole[picks, start:stop] * factors[:, None])
        np.testing.assert_array_equal(r.read([2], start, stop), whole[[2], start:stop])


@pytest.mark.parametrize("name", ["big_multiplexed.raw", "big_blocks.raw"])
def test_reads_on_any_number_of_threads_give_the_same_bits(name, monkeypatch):
    path = data_file(name)
    whole = megread.read_samples(path, threads=1)
    # A result of the library's memory is an array like any other.
    assert whole.nbytes > 2 << 20 and whole.flags.c_contiguous and whole.flags.writeable
    np.testing.assert_array_equal(pickle.loads(pickle.dumps(whole)), whole)
    picks = [3, 0, 3, 1, 2]
    for threads in (2, 3, 8):
        np.testing.assert_array_equal(megread.read_samples(path, threads=threads), whole)
        with megread.Recording(path) as r:
            np.testing.assert_array_equal(r.read(picks, 11, 19000, threads=threads), whole[picks, 11:19000])
    # The default: MEGREAD_THREADS, or the processors.
    for setting in ("3", "1", "not a number"):
        monkeypatch.setenv("MEGREAD_THREADS", setting)
        np.testing.assert_array_equal(megread.read_samples(path), whole)


def test_thread_counts_below_0_are_refused():
    path = recording("native")
    with pytest.raises(ValueError, match="threads must be 0"):
        megread.read_samples(path, threads=-1)
    with megread.Recording(path) as r, pytest.raises(ValueError, match="threads must be 0"):
        r.read(threads=-2)


@pytest.mark.parametrize("threads", ["1", "4"])
def test_ctrl_c_stops_a_read_between_its_pieces(threads, monkeypatch):
    """SIGINT while a read runs raises KeyboardInterrupt from the read, with
    the rest of the request unread, and the recording reads on, on one
    thread or several."""
    import signal
    import threading

    monkeypatch.setenv("MEGREAD_THREADS", threads)
    path = recording("native")
    # Channel 0 13000 times over 2000 points: 200 MiB of doubles, read 40
    # time points a piece on one thread, 640 on four.
    picks = [0] * 13000
    out = np.full((len(picks), 2000), np.nan)
    sent = threading.Event()

    def interrupt_once_the_read_writes():
        while np.isnan(out[0, 0]) and np.isnan(out[-1, 0]):
            pass
        os.kill(os.getpid(), signal.SIGINT)
        sent.set()

    assert signal.getsignal(signal.SIGINT) is signal.default_int_handler
    with megread.Recording(path) as r:
        sender = threading.Thread(target=interrupt_once_the_read_writes)
        sender.start()
        with pytest.raises(KeyboardInterrupt):
            r.read_into(out, picks, 0, 2000, np.ones(len(picks)))
        sender.join()
        assert sent.is_set()
        assert np.isnan(out[:, -1]).all()  # the end of the span was never read
        np.testing.assert_array_equal(r.read([0, 0], 0, 2000)[1], expected(path, 16)[0])
