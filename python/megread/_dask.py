"""A recording as a dask array: channels x time points in SI units, chunked
along time, each chunk one positioned read of the file by path, so that the
array travels to dask.distributed workers and is read right there."""

import threading

import numpy as np

from ._megread import Recording, identity_of

# The recordings a process keeps open for the chunks it reads, by path, and
# how many it keeps at most. The least recently used is let go, not closed:
# it closes once the reads under way through it have ended.
_open = {}
_open_lock = threading.Lock()
_KEEP_OPEN = 16


def _recording(path, stamp):
    """An open Recording of `path` as it was when its stamp was taken, kept
    for the next chunks of this process, each of whose reads checks that the
    file is still that one."""
    with _open_lock:
        recording = _open.pop((path, stamp), None)
        if recording is None:
            recording = Recording(path, stamp)
        _open[path, stamp] = recording
        while len(_open) > _KEEP_OPEN:
            del _open[next(iter(_open))]
        return recording


def read_chunk(path, stamp, channels, start, stop, factors):
    """Time points start to stop - 1 of `channels` (from 0) of the recording
    at `path`, row k times factors[k]: one chunk of to_dask, which took the
    file's `stamp`. Another file at the path, or a file that changed since,
    is refused: its chunks would not be those of one recording."""
    if _stamp(path) != stamp:
        raise ValueError(f"{path}: the file changed since megread.to_dask described it")
    out = np.empty((len(channels), stop - start))
    if out.size:
        _recording(path, stamp).read_into(out, list(channels), start, stop, factors)
    return out


def to_dask(path, chunks=None, channels=None):
    """The recording at `path` as a dask array (see megread.to_dask)."""
    import dask
    import dask.array as da
    from dask.base import tokenize

    with Recording(path) as recording:
        where = recording.__getstate__()[0]
        described = recording.channels()
        points = recording.layout()["points_held"]
        stamp = recording.identity()
    picks = list(range(len(described))) if channels is None else [int(c) for c in channels]
    for c in picks:
        if not 0 <= c < len(described):
            raise ValueError(f"{where}: channel {c} outside 0 to {len(described) - 1}")
    factors = np.array([described[c]["factor"] for c in picks], float)
    if chunks is None:
        # dask's own size of a chunk (array.chunk-size, 128 MiB unless
        # configured otherwise), in float64 values of every channel.
        from dask.utils import parse_bytes

        size = parse_bytes(dask.config.get("array.chunk-size"))
        chunks = max(1, size // (8 * max(1, len(picks))))
    width = int(chunks)
    if width < 1:
        raise ValueError(f"chunks must be a positive number of time points, not {chunks!r}")
    starts = list(range(0, points, width)) or [0]
    widths = tuple(min(width, points - s) for s in starts)
    name = "megread-" + tokenize(where, stamp, picks, width)
    graph = {
        (name, 0, j): (read_chunk, where, stamp, tuple(picks), s, s + w, factors)
        for j, (s, w) in enumerate(zip(starts, widths))
    }
    return da.Array(graph, name, chunks=((len(picks),), widths), dtype=np.float64)


def _stamp(path):
    """What tells one content of a file from another: its identity (device,
    file number, size, modification and change times), which a file put in
    its place never shares, even of the same size and modification time."""
    return identity_of(path)
