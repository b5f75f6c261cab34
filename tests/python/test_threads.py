"""Recordings under threads, forks and the interpreter's exit: a close that
waits for the read under way, first reads from several threads, a daemon
thread inside a read at exit, a child of fork() that reads and closes; and
requests refused before anything is allocated or cut to a whole number."""

import decimal
import fractions
import os
import signal
import subprocess
import sys
import textwrap
import threading

import numpy as np
import pytest

import megread
from conftest import data_file, expected, recording


def _run(script, *arguments, timeout=60):
    """Runs `script` in a fresh interpreter; its exit status, output and
    errors, or a failure when it did not end within `timeout` seconds."""
    try:
        done = subprocess.run(
            [sys.executable, "-c", textwrap.dedent(script), *arguments],
            capture_output=True,
            text=True,
            timeout=timeout,
        )
    except subprocess.TimeoutExpired:
        pytest.fail(f"the interpreter did not end within {timeout} s")
    return done.returncode, done.stdout, done.stderr


def test_close_waits_for_the_read_under_way():
    """A close on another thread while a read of many pieces runs lets the
    read end with every value, and refuses the reads after it."""
    path = recording("native")
    picks = [0] * 3000
    out = np.full((len(picks), 2000), np.nan)
    r = megread.Recording(path)
    failures = []

    def close_once_the_read_writes():
        while np.isnan(out[0, 0]):
            pass
        try:
            r.close()
        except Exception as e:  # pragma: no cover - reported below
            failures.append(e)

    closer = threading.Thread(target=close_once_the_read_writes)
    closer.start()
    r.read_into(out, picks, 0, 2000, np.ones(len(picks)))
    closer.join(60)
    assert not closer.is_alive() and not failures
    assert r.closed
    np.testing.assert_array_equal(out, np.broadcast_to(expected(path, 16)[0], out.shape))
    with pytest.raises(ValueError, match="I/O operation on a closed recording"):
        r.read([0], 0, 1)


def test_a_close_gets_in_while_threads_keep_reading():
    """Threads that read again and again never keep a close out: each sees
    the recording closed long before its reads are done."""
    r = megread.Recording(recording("native"))
    started = threading.Barrier(9)
    saw_closed = []

    def reads(k):
        started.wait()
        for i in range(200000):
            try:
                r.read([k % 16], i % 1900, i % 1900 + 100)
            except ValueError:
                saw_closed.append(k)
                return

    threads = [threading.Thread(target=reads, args=(k,)) for k in range(8)]
    for t in threads:
        t.start()
    started.wait()
    r.close()
    for t in threads:
        t.join(120)
    assert sorted(saw_closed) == list(range(8))


def test_first_reads_from_several_threads_end():
    """import megread sets up NumPy's C interface: the first reads, from
    four threads at once, never wait for one another forever."""
    script = """
        import sys
        from concurrent.futures import ThreadPoolExecutor
        import megread
        print("numpy" in sys.modules)
        with ThreadPoolExecutor(4) as pool:
            sums = list(pool.map(lambda k: megread.read_samples(sys.argv[1], [k], 0, 100).sum(), range(16)))
        print(len(sums))
    """
    for _ in range(3):
        status, out, errors = _run(script, recording("native"))
        assert (status, out) == (0, "True\n16\n"), errors


def test_a_daemon_thread_inside_a_read_at_exit():
    """The interpreter exits normally while a daemon thread is inside a
    read: no abort, no hang."""
    script = """
        import sys, threading, time
        import numpy as np
        import megread
        r = megread.Recording(sys.argv[1])
        # A read of about a millisecond: the thread is inside one most of
        # the time, and ends one while the interpreter ends.
        picks = [0] * 100
        out = np.empty((len(picks), 2000))
        started = threading.Event()
        def reads():
            while True:
                started.set()
                r.read_into(out, picks, 0, 2000, np.ones(len(picks)))
        threading.Thread(target=reads, daemon=True).start()
        started.wait()
        time.sleep(0.02)
        print("exit")
    """
    for _ in range(5):
        status, out, errors = _run(script, recording("native"))
        assert (status, out) == (0, "exit\n"), errors


def test_the_ending_interpreter_reads_and_closes():
    """A recording read and closed while the interpreter ends (by a
    finalizer, on the thread that ends it) neither hangs nor fails."""
    script = """
        import sys
        import megread
        r = megread.Recording(sys.argv[1])
        class Closer:
            def __del__(self, r=r, write=sys.stdout.write):
                write("%d\\n" % r.read([0], 0, 10).shape[1])
                r.close()
                write("closed\\n")
        closer = Closer()
    """
    status, out, errors = _run(script, recording("native"))
    assert (status, out) == (0, "10\nclosed\n"), errors


@pytest.mark.skipif(not hasattr(os, "fork"), reason="no fork() here")
def test_a_child_of_fork_reads_and_closes():
    """A child forked while other threads read reads and closes its copy of
    the recording."""
    path = recording("native")
    want = expected(path, 16)[3, 10:20]
    r = megread.Recording(path)
    stop = threading.Event()

    def reads(k):
        while not stop.is_set():
            r.read([k] * 100, 0, 2000)

    threads = [threading.Thread(target=reads, args=(k,)) for k in range(4)]
    for t in threads:
        t.start()
    statuses = []
    try:
        for _ in range(10):
            child = os.fork()
            if child == 0:
                signal.alarm(20)  # a child that hangs ends, and is seen to fail
                try:
                    ok = np.array_equal(r.read([3], 10, 20)[0], want)
                    r.close()
                    ok = ok and r.closed
                finally:
                    os._exit(0 if ok else 1)
            statuses.append(os.waitpid(child, 0)[1])
    finally:
        stop.set()
        for t in threads:
            t.join()
        r.close()
    assert statuses == [0] * 10


def test_a_header_that_claims_more_than_the_file_holds():
    """A header that claims 2^31 - 1 time points is refused as a file cut
    short before the 256 GiB of its result would be allocated."""
    path = data_file("overclaimed.raw")
    assert megread.read_header(path)["ntpdata"] == 2**31 - 1
    with pytest.raises(ValueError, match="file cut short: it holds 100 of its 2147483647 time points"):
        megread.read_samples(path)
    with megread.Recording(path) as r:
        with pytest.raises(ValueError, match="file cut short"):
            r.read()
        np.testing.assert_array_equal(r.read([0, 15], 0, 100), expected(path, 16)[[0, 15]])


# Arguments that are not whole numbers, in every place a request takes one.
NOT_WHOLE = [
    0.5,
    1.0,
    np.float32(1),
    np.float64(2),
    fractions.Fraction(1, 2),
    decimal.Decimal("1"),
    "1",
    None,
]


def _requests(value):
    """Requests of native.raw with `value` as a channel, as start, as stop."""
    return [
        ("a channel", {"channels": [0, value], "start": 0, "stop": 10}),
        ("start", {"channels": [0], "start": value, "stop": 10}),
        ("stop", {"channels": [0], "start": 0, "stop": value}),
    ]


@pytest.mark.parametrize("value", NOT_WHOLE, ids=repr)
def test_arguments_that_are_not_whole_numbers_are_refused(value):
    path = recording("native")
    with megread.Recording(path) as r:
        for what, request in _requests(value):
            if value is None and what == "stop":
                continue  # the end of the recording
            calls = [
                lambda: megread.read_samples(path, **request),
                lambda: r.read(**request),
                lambda: r.read_into(
                    np.empty((len(request["channels"]), 10)),
                    factors=np.ones(len(request["channels"])),
                    **request,
                ),
            ]
            for call in calls:
                with pytest.raises(TypeError, match=f"{what} must be a whole number"):
                    call()


def test_whole_numbers_of_every_kind_are_taken():
    path = recording("native")
    want = megread.read_samples(path, [1, 2], 3, 9)
    for kind in (int, np.int64, np.int32, np.uint16):
        got = megread.read_samples(
            path, np.array([1, 2], dtype=kind) if kind is not int else [1, 2], kind(3), kind(9)
        )
        np.testing.assert_array_equal(got, want)
    np.testing.assert_array_equal(megread.read_samples(path, range(1, 3), True, 9)[:, 2:], want)
    with pytest.raises(TypeError, match="channels must be a sequence"):
        megread.read_samples(path, 1, 0, 10)
    with pytest.raises(TypeError, match="channels must be a sequence"):
        megread.read_samples(path, "12", 0, 10)
