"""A recording as a dask array: channels x time points in SI units, in
blocks of channels and time points, each block one positioned read of the
file by path, so that the array travels to dask.distributed workers and is
read right there."""

import operator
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
    import dask.array as da
    from dask.base import tokenize

    with Recording(path) as recording:
        where = recording.__getstate__()[0]
        described = recording.channels()
        points = recording.layout()["points_held"]
        stamp = recording.identity()
    picks = list(range(len(described))) if channels is None else [_whole(c, "channels") for c in channels]
    for c in picks:
        if not 0 <= c < len(described):
            raise ValueError(f"{where}: channel {c} outside 0 to {len(described) - 1}")
    factors = np.array([described[c]["factor"] for c in picks], float)
    rows, widths = _blocks(chunks, (len(picks), points))
    name = "megread-" + tokenize(where, stamp, picks, rows, widths)
    graph = {}
    first = 0
    for i, height in enumerate(rows):
        chans, scale = tuple(picks[first : first + height]), factors[first : first + height]
        start = 0
        for j, width in enumerate(widths):
            graph[name, i, j] = (read_chunk, where, stamp, chans, start, start + width, scale)
            start += width
        first += height
    return da.Array(graph, name, chunks=(rows, widths), dtype=np.float64)


def _whole(value, what):
    """`value` as an int when it is a whole number (an int or numpy's
    integers, not a bool); TypeError otherwise, as Python's indexing
    refuses 0.5 rather than cutting it to 0."""
    if not isinstance(value, (bool, np.bool_)):
        try:
            return operator.index(value)
        except TypeError:
            pass
    raise TypeError(f"{what} must be whole numbers, not {value!r}")


def _checked(chunks):
    """`chunks` with every number in it checked to be a whole number: -1
    (the whole axis) or above 0 for the size of a block, 0 or above in a
    tuple of block sizes. Texts ('auto', '64 MiB') and None are dask's."""
    if chunks is None or isinstance(chunks, str):
        return chunks
    if isinstance(chunks, np.ndarray) and chunks.ndim:
        chunks = chunks.tolist()
    if isinstance(chunks, dict):
        return {axis: _checked(c) for axis, c in chunks.items()}
    if isinstance(chunks, (tuple, list)):
        return tuple(_sizes(c) if isinstance(c, (tuple, list)) else _checked(c) for c in chunks)
    size = _whole(chunks, "chunks")
    if size < 1 and size != -1:
        raise ValueError(
            f"chunks must be a positive number of channels or time points (-1: all of them), not {chunks!r}"
        )
    return size


def _sizes(sizes):
    """Explicit sizes of the blocks of one axis, each a whole number."""
    checked = tuple(_whole(s, "chunks") for s in sizes)
    if any(s < 0 for s in checked):
        raise ValueError(f"chunks must not be negative, not {sizes!r}")
    return checked


def _blocks(chunks, shape):
    """The heights (channels) and widths (time points) of the blocks of an
    array of `shape`: None gives blocks of every channel and dask's own
    chunk size (its configuration's array.chunk-size, 128 MiB unless set);
    a whole number the time points of a block of every channel; any other
    form is dask's (a size per axis, 'auto', a dict by axis, the sizes of
    every block), as dask.array.core.normalize_chunks reads it."""
    import dask
    from dask.array.core import normalize_chunks
    from dask.utils import parse_bytes

    nchan, points = shape
    if chunks is None:
        size = parse_bytes(dask.config.get("array.chunk-size"))
        chunks = max(1, size // (8 * max(1, nchan)))
    chunks = _checked(chunks)
    if isinstance(chunks, int):
        chunks = (-1, chunks)
    rows, widths = normalize_chunks(chunks, shape, dtype=np.float64)
    return rows, widths


def _stamp(path):
    """What tells one content of a file from another: its identity (device,
    file number, size, modification and change times), which a file put in
    its place never shares, even of the same size and modification time."""
    return identity_of(path)
