"""to_dask, and Recording and a lazy Raw on dask.distributed workers: a
study of recordings reduced per channel on a LocalCluster of processes
gives the values of a sequential read."""

import os
import pickle
from operator import methodcaller

import dask.base
import distributed
import numpy as np
import pytest

import megread
from conftest import RECORDINGS, data_file, recording


def si_read(path, channels=None):
    """The sequential read of a whole recording in SI units."""
    with megread.Recording(path) as r:
        described = r.channels()
        picks = range(len(described)) if channels is None else channels
        factors = np.array([described[c]["factor"] for c in picks])[:, None]
        return r.read(list(picks), 0, r.layout()["points_held"]) * factors


@pytest.mark.parametrize("name", RECORDINGS)
def test_to_dask_is_the_read_in_si_units_chunk_by_chunk(name):
    path = recording(name)
    x = megread.to_dask(path, chunks=300)
    want = si_read(path)
    assert x.shape == want.shape and x.dtype == np.float64
    assert set(x.chunks[1][:-1]) == {300} and x.chunks[0] == (want.shape[0],)
    np.testing.assert_array_equal(x.compute(scheduler="threads"), want)
    # ... which are the values of read_raw.
    if name == "native":
        return  # a warning of its unit texts: test_raw
    np.testing.assert_array_equal(want, megread.read_raw(path, verbose="error").get_data())
    picks = [2, 0, 2]
    np.testing.assert_array_equal(
        megread.to_dask(path, channels=picks)[:, 17:401].compute(), si_read(path, picks)[:, 17:401]
    )


# Chunks as dask takes them, on 4 channels (of 3) and the 1000 time points
# of blocks.raw, and the blocks they give: (heights, widths).
CHUNK_FORMS = [
    (300, ((4,), (300, 300, 300, 100))),
    (np.int64(700), ((4,), (700, 300))),
    ((2, 400), ((2, 2), (400, 400, 200))),
    ([3, -1], ((3, 1), (1000,))),
    ((None, 600), ((4,), (600, 400))),
    (((1, 3), (200, 800)), ((1, 3), (200, 800))),
    ({0: 1}, ((1,) * 4, (1000,))),
    ({1: 250}, ((4,), (250,) * 4)),
    ("auto", ((4,), (1000,))),
    ((2, "auto"), ((2, 2), (1000,))),
]


@pytest.mark.parametrize("chunks, blocks", CHUNK_FORMS)
def test_chunks_take_every_form_of_dask_and_each_block_is_one_read(chunks, blocks, monkeypatch):
    import megread._dask as module

    path = recording("blocks")
    x = megread.to_dask(path, chunks=chunks, channels=[2, 0, 1, 2])
    assert x.chunks == blocks
    reads = []
    opened = module._recording

    class Counted:
        def __init__(self, recording):
            self.recording = recording

        def read_into(self, out, channels, start, stop, factors):
            reads.append((tuple(channels), start, stop))
            self.recording.read_into(out, channels, start, stop, factors)

    monkeypatch.setattr(module, "_recording", lambda *args: Counted(opened(*args)))
    np.testing.assert_array_equal(x.compute(scheduler="sync"), si_read(path, [2, 0, 1, 2]))
    assert len(reads) == len(blocks[0]) * len(blocks[1])


@pytest.mark.parametrize(
    "arguments, error, message",
    [
        (dict(channels=[99]), ValueError, "channel 99 outside"),
        (dict(channels=[0.5]), TypeError, "channels must be whole numbers, not 0.5"),
        (dict(channels=[True]), TypeError, "channels must be whole numbers, not True"),
        (dict(channels=np.array([False])), TypeError, "channels must be whole numbers, not False"),
        (dict(channels=np.array([1.0])), TypeError, "channels must be whole numbers, not 1.0"),
        (dict(chunks=0), ValueError, "chunks must be a positive number"),
        (dict(chunks=-2), ValueError, "chunks must be a positive number"),
        (dict(chunks=2.5), TypeError, "chunks must be whole numbers, not 2.5"),
        (dict(chunks=(16, 2.5)), TypeError, "chunks must be whole numbers, not 2.5"),
        (dict(chunks={1: 2.0}), TypeError, "chunks must be whole numbers, not 2.0"),
        (dict(chunks=((1, 3), (200.5, 799.5))), TypeError, "chunks must be whole numbers"),
        (dict(chunks=((1, 3), (700, 700))), ValueError, "Chunks do not add up to shape"),
        (dict(chunks=(1, 2, 3)), ValueError, "Chunks and shape must be of the same length"),
    ],
)
def test_to_dask_refuses_what_it_cannot_read(arguments, error, message):
    with pytest.raises(error, match=message):
        megread.to_dask(recording("blocks"), **arguments)


def test_an_absent_file_is_refused():
    with pytest.raises(FileNotFoundError):
        megread.to_dask(data_file("absent.raw"))


def test_a_file_changed_under_its_array_is_refused(tmp_path):
    import shutil

    path = tmp_path / "changing.raw"
    shutil.copyfile(recording("native"), path)
    x = megread.to_dask(path, chunks=500)
    first = x[:, :500].compute(scheduler="sync")
    with open(path, "r+b") as f:  # rewritten in place, one byte longer
        f.seek(0, os.SEEK_END)
        f.write(b"\0")
    with pytest.raises(ValueError, match="the file changed since megread.to_dask described it"):
        x.compute(scheduler="sync")
    np.testing.assert_array_equal(megread.to_dask(path, chunks=500)[:, :500].compute(scheduler="sync"), first)


def test_a_recording_pickles_as_its_absolute_path(monkeypatch):
    path = recording("swapped")
    monkeypatch.chdir(os.path.dirname(path))
    with megread.Recording(os.path.basename(path)) as r:
        blob = pickle.dumps(r)
        whole = r.read()
    monkeypatch.chdir("/")
    again = pickle.loads(blob)
    assert not again.closed
    np.testing.assert_array_equal(again.read(), whole)
    again.close()
    with pytest.raises(ValueError, match="cannot pickle a closed recording"):
        pickle.dumps(again)


@pytest.fixture(scope="module")
def client():
    """A client of a LocalCluster of two spawned worker processes."""
    with distributed.LocalCluster(
        n_workers=2, threads_per_worker=2, processes=True, dashboard_address=None, silence_logs=40
    ) as cluster:
        with distributed.Client(cluster) as c:
            yield c


def test_a_study_on_a_local_cluster_gives_the_sequential_values(client):
    import dask.array as da

    study = [recording(name) for name in RECORDINGS]
    arrays = [megread.to_dask(path, chunks=256) for path in study]
    reductions = [(x.mean(axis=1), da.sqrt((x * x).mean(axis=1))) for x in arrays]
    got = client.compute(reductions, sync=True)
    for path, (mean, rms) in zip(study, got):
        want = si_read(path)
        np.testing.assert_allclose(mean, want.mean(axis=1), rtol=1e-12, atol=1e-300)
        np.testing.assert_allclose(rms, np.sqrt((want * want).mean(axis=1)), rtol=1e-12, atol=1e-300)
    # The chunks were read by the workers, in processes of their own.
    pids = client.run(os.getpid)
    assert len(pids) == 2 and os.getpid() not in pids.values()
    # Whole arrays come back as read.
    np.testing.assert_array_equal(client.compute(arrays[0], sync=True), si_read(study[0]))


def test_a_recording_and_a_lazy_raw_read_on_a_worker(client):
    path = data_file("mne_session.raw")
    with megread.Recording(path) as r:
        want = r.read([0, 5], 100, 900)
        remote = client.submit(methodcaller("read", [0, 5], 100, 900), r).result()
    np.testing.assert_array_equal(remote, want)

    raw = megread.read_raw(path, verbose="error")
    cropped = raw.copy().crop(tmin=0.2)
    # dask tells a lazy Raw by its content, which MNE's own hash cannot.
    assert dask.base.tokenize(raw) == dask.base.tokenize(raw) != dask.base.tokenize(cropped)
    got = client.submit(methodcaller("get_data", start=10, stop=510), cropped).result()
    np.testing.assert_array_equal(got, raw.get_data(start=110, stop=610))
    assert not raw.preload
