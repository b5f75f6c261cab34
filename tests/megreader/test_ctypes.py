"""The C interface from Python's ctypes, as a caller without the megread
module reaches libmegreader.so: the samples megread.read_samples gives,
in both orders and as floats, and the status, errno and message of what
fails. MEGREADER_LIBRARY names the shared library, MEGREADER_SAMPLE the
sample recording."""

import ctypes
import errno
import os

import numpy as np
import pytest

import megread

OK, CANNOT_OPEN, NOT_RECORDING, BAD_REQUEST = 0, 1, 2, 3
CHANNEL_MAJOR, COLUMN_MAJOR = 0, 1


class Result(ctypes.Structure):
    _fields_ = [("status", ctypes.c_int), ("error_number", ctypes.c_int), ("message", ctypes.c_char * 512)]


class ChannelInfo(ctypes.Structure):
    _fields_ = [
        ("kind", ctypes.c_int),
        ("coils", ctypes.c_int),
        ("unit", ctypes.c_char * 8),
        ("factor", ctypes.c_double),
    ]


# The header record's fields these tests read, at their offsets.
NCHAN, SMPFQ, NTPDATA = 684, 724, 748

path = os.environ["MEGREADER_SAMPLE"]


@pytest.fixture(scope="module")
def lib():
    lib = ctypes.CDLL(os.environ["MEGREADER_LIBRARY"])
    lib.megreader_open.restype = ctypes.c_void_p
    lib.megreader_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(Result)]
    lib.megreader_free.argtypes = [ctypes.c_void_p]
    lib.megreader_header.restype = ctypes.c_void_p
    lib.megreader_header.argtypes = [ctypes.c_void_p]
    lib.megreader_status_text.restype = ctypes.c_char_p
    lib.megreader_kind_name.restype = ctypes.c_char_p
    lib.megreader_channel.argtypes = [
        ctypes.c_void_p,
        ctypes.c_int,
        ctypes.POINTER(ChannelInfo),
        ctypes.POINTER(Result),
    ]
    ints = np.ctypeslib.ndpointer(np.intc, flags="C_CONTIGUOUS")
    lib.megreader_check.argtypes = [
        ctypes.c_void_p,
        ints,
        ctypes.c_size_t,
        ctypes.c_int,
        ctypes.c_int,
        ctypes.POINTER(Result),
    ]
    lib.megreader_read_doubles.argtypes = [
        ctypes.c_void_p,
        ints,
        ctypes.c_size_t,
        ctypes.c_int,
        ctypes.c_int,
        np.ctypeslib.ndpointer(np.float64, flags="C_CONTIGUOUS"),
        ctypes.c_int,
        ctypes.c_void_p,
        ctypes.POINTER(Result),
        ctypes.c_int,
    ]
    lib.megreader_read_floats.argtypes = [
        ctypes.c_void_p,
        ints,
        ctypes.c_size_t,
        ctypes.c_int,
        ctypes.c_int,
        np.ctypeslib.ndpointer(np.float32, flags="C_CONTIGUOUS"),
        ctypes.POINTER(Result),
        ctypes.c_int,
    ]
    return lib


@pytest.fixture
def recording(lib):
    result = Result()
    handle = lib.megreader_open(path.encode(), 0, ctypes.byref(result))
    assert handle, result.message
    assert result.status == OK
    yield handle
    lib.megreader_free(handle)


def field(lib, handle, offset, kind):
    return kind.from_address(lib.megreader_header(handle) + offset).value


def test_reads_what_read_samples_reads(lib, recording):
    nchan = field(lib, recording, NCHAN, ctypes.c_int)
    assert (nchan, field(lib, recording, NTPDATA, ctypes.c_int)) == (133, 30000)
    assert field(lib, recording, SMPFQ, ctypes.c_float) == 1000
    channels = np.arange(1, nchan + 1, dtype=np.intc)[::-1].copy()
    start, points = 1000, 700
    expected = megread.read_samples(path, channels=list(channels - 1), start=start, stop=start + points)
    result = Result()
    rows = np.empty((nchan, points))
    assert (
        lib.megreader_read_doubles(
            recording, channels, nchan, start, points, rows, CHANNEL_MAJOR, None, result, 0
        )
        == OK
    )
    assert np.array_equal(rows, expected)
    columns = np.empty((points, nchan))
    assert (
        lib.megreader_read_doubles(
            recording, channels, nchan, start, points, columns, COLUMN_MAJOR, None, result, 2
        )
        == OK
    )
    assert np.array_equal(columns.T, expected)
    floats = np.empty((nchan, points), dtype=np.float32)
    assert lib.megreader_read_floats(recording, channels, nchan, start, points, floats, result, 0) == OK
    assert np.array_equal(floats.astype(np.float64), expected)


def test_channels_are_described_as_megread_describes_them(lib, recording):
    info = ChannelInfo()
    result = Result()
    kinds = []
    for c in range(1, field(lib, recording, NCHAN, ctypes.c_int) + 1):
        assert lib.megreader_channel(recording, c, ctypes.byref(info), ctypes.byref(result)) == OK
        kinds.append(lib.megreader_kind_name(info.kind).decode())
        assert info.unit.decode() in ("T", "V", "A", "")
    with megread.Recording(path) as r:
        assert kinds == [channel["kind"] for channel in r.channels()]


def test_missing_file_gives_its_status_errno_and_a_message_naming_it(lib, tmp_path):
    missing = str(tmp_path / "no such recording.raw")
    result = Result()
    assert lib.megreader_open(missing.encode(), 0, ctypes.byref(result)) is None
    assert result.status == CANNOT_OPEN
    assert result.error_number == errno.ENOENT
    assert missing in result.message.decode()
    assert lib.megreader_status_text(result.status) == b"cannot open the file"


def test_file_of_no_format_and_request_outside_are_refused(lib, recording, tmp_path):
    notes = tmp_path / "notes.txt"
    notes.write_bytes(b"x" * 2000)
    result = Result()
    assert lib.megreader_open(str(notes).encode(), 0, ctypes.byref(result)) is None
    assert (result.status, result.message.decode()) == (NOT_RECORDING, f"{notes}: not a recognised recording")
    channels = np.array([1, 134], dtype=np.intc)
    assert lib.megreader_check(recording, channels, 2, 0, 10, result) == BAD_REQUEST
    assert result.message.decode() == f"{path}: channel 134 outside 1 to 133"
    assert (
        lib.megreader_read_doubles(recording, channels[:1], 1, 29995, 10, np.empty(10), 0, None, result, 0)
        == BAD_REQUEST
    )


def test_quiet_switch_gives_the_previous_setting(lib):
    assert lib.megreader_quiet() == 0
    assert lib.megreader_set_quiet(1) == 0
    assert lib.megreader_quiet() == 1
    assert lib.megreader_set_quiet(0) == 1
