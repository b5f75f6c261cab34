"""A recording sent elsewhere (pickled, unpickled, a lazy Raw, a chunk of
to_dask) reads only the file it described: another file put in its place,
of the same size and modification time as cp -p and rsync -a leave it, or
its bytes written over, is refused."""

import os
import pickle
import shutil

import numpy as np
import pytest

import megread
from conftest import recording


def _copy(tmp_path):
    """A copy of native.raw of its own."""
    path = str(tmp_path / "copy.raw")
    shutil.copyfile(recording("native"), path)
    return path


def _replace(path, how):
    """Puts other samples at `path`, keeping its size and modification time:
    a new file renamed over it, or its bytes written in place."""
    status = os.stat(path)
    data = bytearray(open(path, "rb").read())
    data[-2:] = bytes([data[-2] ^ 0xFF, data[-1] ^ 0xFF])  # the last sample
    if how == "renamed":
        with open(path + ".new", "wb") as f:
            f.write(data)
        os.utime(path + ".new", ns=(status.st_atime_ns, status.st_mtime_ns))
        os.replace(path + ".new", path)
    else:
        with open(path, "r+b") as f:
            f.write(data)
        os.utime(path, ns=(status.st_atime_ns, status.st_mtime_ns))
    assert (os.stat(path).st_size, os.stat(path).st_mtime_ns) == (status.st_size, status.st_mtime_ns)


HOW = ["renamed", "in place"]


def test_an_untouched_file_reads_as_before(tmp_path):
    path = _copy(tmp_path)
    with megread.Recording(path) as r:
        again = pickle.loads(pickle.dumps(r))
        assert again.identity() == r.identity() == megread._megread.identity_of(path)
        np.testing.assert_array_equal(again.read(), r.read())
        again.close()
    assert megread.to_dask(path, chunks=300).compute(scheduler="sync").shape == (16, 2000)


@pytest.mark.parametrize("how", HOW)
def test_an_unpickled_recording_refuses_another_file(tmp_path, how):
    path = _copy(tmp_path)
    with megread.Recording(path) as r:
        sent = pickle.dumps(r)
        tied = megread.Recording(path, r.identity())
        _replace(path, how)
        with pytest.raises(ValueError, match="not the file the recording was"):
            pickle.loads(sent)
        # One opened before the change refuses to read on.
        with pytest.raises(ValueError, match="not the file the recording was"):
            tied.read([0], 0, 10)
        tied.close()


@pytest.mark.parametrize("how", HOW)
def test_a_chunk_of_another_file_is_refused(tmp_path, how):
    path = _copy(tmp_path)
    array = megread.to_dask(path, chunks=500)
    first = array[:, :500].compute(scheduler="sync")
    _replace(path, how)
    with pytest.raises(ValueError, match="changed since megread.to_dask described it"):
        array.compute(scheduler="sync")
    assert first.shape == (16, 500)


@pytest.mark.parametrize("how", HOW)
def test_an_unpickled_lazy_raw_refuses_another_file(tmp_path, how):
    mne = pytest.importorskip("mne")
    path = _copy(tmp_path)
    raw = megread.read_raw(path, verbose="error")
    sent = pickle.dumps(raw)
    _replace(path, how)
    with pytest.raises(ValueError, match="not the file the recording was"):
        pickle.loads(sent).get_data()
    assert isinstance(raw, mne.io.BaseRaw)


@pytest.mark.parametrize("identity", ["abc", (1, 2), (1.5, 0, 0, 0, 0), 3, (-1, 0, 0, 0, 0)], ids=repr)
def test_an_identity_is_five_ints(identity):
    with pytest.raises(TypeError, match="an identity is a tuple of 5 ints"):
        megread.Recording(recording("native"), identity)


def test_an_identity_may_be_any_sequence_of_its_ints():
    path = recording("native")
    with megread.Recording(path) as r, megread.Recording(path, list(r.identity())) as again:
        assert again.identity() == r.identity()
