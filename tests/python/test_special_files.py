"""megread on what is no regular recording (a FIFO, a pipe, a folder, a file
whose reads fail, a master header that is a FIFO), on faults with a cause
of their own, and read by processes forked from one holding the file open."""

import errno
import json
import logging
import multiprocessing
import os
import shutil
import subprocess
import sys

import numpy as np
import pytest

import megread
from conftest import data_file, expected, recording

# Seconds a call may take before the test takes it as waiting on the file.
ALLOWED = 60

# Runs the four entry points on one path in a process of its own, so that a
# call that blocks fails the test instead of hanging it; prints, per call,
# "ok" or the exception's class, errno and text.
CHILD = r"""
import json, sys, megread
path = sys.argv[1]
calls = [
    ("read_header", lambda: megread.read_header(path)),
    ("read_samples", lambda: megread.read_samples(path, [0], 0, 1)),
    ("Recording", lambda: megread.Recording(path).close()),
    ("read_raw", lambda: megread.read_raw(path, verbose="error")),
]
outcome = {}
for name, call in calls:
    try:
        call()
        outcome[name] = ["ok"]
    except Exception as e:
        outcome[name] = [type(e).__name__, getattr(e, "errno", None), str(e)]
print(json.dumps(outcome))
"""


def _outcomes(path, pass_fds=()):
    run = subprocess.run(
        [sys.executable, "-c", CHILD, path],
        capture_output=True,
        text=True,
        timeout=ALLOWED,
        pass_fds=pass_fds,
    )
    assert run.returncode == 0, run.stderr
    return json.loads(run.stdout.splitlines()[-1])


def _failing_reads():
    """A regular file whose reads fail with EIO: a process's own memory,
    whose first page is never mapped; None when the system has none."""
    try:
        fd = os.open("/proc/self/mem", os.O_RDONLY)
    except OSError:
        return None
    try:
        os.pread(fd, 1, 0)
        return None
    except OSError as e:
        return "/proc/self/mem" if e.errno == errno.EIO else None
    finally:
        os.close(fd)


@pytest.mark.parametrize(
    "what, error, code, cause",
    [
        ("fifo", "OSError", errno.EINVAL, "not a regular file"),
        ("pipe", "OSError", errno.EINVAL, "not a regular file"),
        ("folder", "IsADirectoryError", errno.EISDIR, "Is a directory"),
        ("failing reads", "OSError", errno.EIO, "Input/output error"),
    ],
)
def test_what_is_no_regular_file_is_refused_without_waiting(tmp_path, what, error, code, cause):
    pass_fds = ()
    if what == "fifo":
        path = str(tmp_path / "fifo.raw")
        os.mkfifo(path)
    elif what == "pipe":
        # What a shell's <(cat native.raw) gives: the start of a recording
        # in a pipe, which has no positions.
        read_end, write_end = os.pipe()
        with open(recording("native"), "rb") as f:
            os.write(write_end, f.read(4096))
        os.close(write_end)
        path, pass_fds = f"/dev/fd/{read_end}", (read_end,)
    elif what == "folder":
        path = str(tmp_path)
    else:
        path = _failing_reads()
        if path is None:
            pytest.skip("no file whose reads fail")
    try:
        outcome = _outcomes(path, pass_fds)
    finally:
        for fd in pass_fds:
            os.close(fd)
    for call, (name, number, text) in outcome.items():
        assert (name, number) == (error, code), f"{call}: {text}"
        assert text == f"[Errno {code}] {cause}: {path!r}", call


def test_a_fifo_where_the_master_header_is_looked_for_is_passed_over(tmp_path):
    path = str(tmp_path / "native.raw")
    shutil.copy(recording("native"), path)
    os.mkfifo(path + ".mhd")
    assert _outcomes(path) == {
        call: ["ok"] for call in ("read_header", "read_samples", "Recording", "read_raw")
    }


def test_samples_without_a_layout_say_so_whatever_the_span():
    path = data_file("layout2.raw")
    for start, stop in [(0, 1), (0, 0), (5, 1000)]:
        with pytest.raises(ValueError, match=r"multiplexed_data 2 names no sample layout \(0 or 1\)"):
            megread.read_samples(path, [0], start, stop)
    with megread.Recording(path) as r:
        with pytest.raises(ValueError, match="multiplexed_data 2"):
            r.read([0], 0, 1)


# The open recording the forked workers inherit.
_shared = None

# Spans that overlap and cross each other, read by four processes at once:
# enough of them that reads sharing one file offset would mix.
SPANS = [((i * 389) % 1500, (i * 389) % 1500 + 500) for i in range(400)]


def _read_recording(span):
    return _shared.read(list(range(16)), *span)


def _read_raw(span):
    return _shared.get_data(start=span[0], stop=span[1])


@pytest.mark.parametrize("kind", ["Recording", "read_raw"])
def test_forked_readers_of_one_open_recording_get_every_value_right(kind):
    path = recording("native")
    global _shared
    if kind == "Recording":
        _shared, read, want = megread.Recording(path), _read_recording, expected(path, 16)
    else:
        _shared, read = megread.read_raw(path, verbose="error"), _read_raw
        # Read once by the parent alone, through the same open recording.
        want = _shared.get_data()
    try:
        with multiprocessing.get_context("fork").Pool(4) as pool:
            got = pool.map_async(read, SPANS, chunksize=1).get(timeout=ALLOWED)
    finally:
        _shared.close()
        _shared = None
    wrong = [
        span for span, values in zip(SPANS, got) if not np.array_equal(values, want[:, span[0] : span[1]])
    ]
    assert wrong == [], f"{len(wrong)} of {len(SPANS)} spans wrong"


def test_a_master_header_beside_a_raw_file_of_a_long_path_is_found(tmp_path):
    folder = str(tmp_path)
    while len(folder) < 330:
        folder = os.path.join(folder, "d" * 40)
    os.makedirs(folder)
    path = os.path.join(folder, "native.raw")
    assert len(path) > 334
    shutil.copy(recording("native"), path)

    class Notes(logging.Handler):
        def __init__(self):
            super().__init__(logging.DEBUG)
            self.messages = []

        def emit(self, record):
            self.messages.append(record.getMessage())

    def notes():
        handler = Notes()
        logger = logging.getLogger("mne")
        level = logger.level
        logger.addHandler(handler)
        logger.setLevel(logging.DEBUG)
        try:
            megread.read_samples(path, [0], 0, 1)
        finally:
            logger.removeHandler(handler)
            logger.setLevel(level)
        return handler.messages

    assert "WARNING ! No master header found." in notes()
    shutil.copy(recording("native"), path + ".mhd")
    assert "WARNING ! No master header found." not in notes()
