"""Times megread's Raw against read_samples, against numpy.memmap doing the
same gather and against MNE-Python reading the same data saved as FIF.

Writes a time-multiplexed recording of 256 channels of 16-bit values in the
swapped byte order (1 GiB of samples, as bench_read_data) with
write_bench_recording into a temporary folder, saves it as FIF there too,
and reads each file once into the page cache. Then, for 3 channels of the
whole recording and for all 256 channels of its first 256 MiB, it gives the
fastest of REPEATS runs of:

  memmap        numpy.memmap of the samples, the channels gathered into
                float64 rows scaled to T (the floor: no checks, no header)
  read_samples  megread.read_samples (opens the file and reads its header)
  read_raw      get_data() of a megread.read_raw Raw opened beforehand
  FIF           get_data() of mne.io.read_raw_fif of the saved FIF

Then, at each thread count of MEG_BENCH_THREADS (default "1,4"), reads of
all channels of the whole recording into fresh results (read_samples,
Recording.read, MNE's read_raw with preload=True) against the fill of a
fresh float64 array of the same size on as many threads, and 3 channels
against reading the file's bytes on as many threads; memory of the result's
size is touched and freed before each timing (a virtual machine hands
memory idle for a while back to its host).

Usage (from the project's folder, after the build):
    PYTHONPATH=build/python /usr/bin/python3 bench/bench_megread.py [BUILD]
BUILD is the build folder (default build). MEG_BENCH_CHANNELS,
MEG_BENCH_POINTS and MEG_BENCH_REPEATS change the size and the runs.
"""

import ctypes
import os
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

import numpy as np

import megread
from bench_timing import fastest


def warm(paths):
    """Reads the files once, so that every run finds them in the page cache."""
    for path in paths:
        with open(path, "rb") as f:
            while f.read(1 << 24):
                pass


def main():
    import mne

    mne.set_log_level("error")  # the library's notes at each read_samples
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    nchan = int(os.environ.get("MEG_BENCH_CHANNELS", 256))
    points = int(os.environ.get("MEG_BENCH_POINTS", (1 << 30) // (2 * nchan)))
    repeats = int(os.environ.get("MEG_BENCH_REPEATS", 5))
    folder = tempfile.mkdtemp(prefix="bench-megread-")
    try:
        path = os.path.join(folder, "bench.raw")
        subprocess.run(
            [os.path.join(build, "bench", "write_bench_recording"), path, str(nchan), str(points)], check=True
        )
        raw = megread.read_raw(path, verbose="error")
        fif = os.path.join(folder, "bench_raw.fif")
        raw.save(fif, verbose="error")
        fifs = sorted(os.path.join(folder, name) for name in os.listdir(folder) if name.endswith(".fif"))
        warm([path] + fifs)
        header = raw.header
        start_data = header["start_data"]
        scales = np.array([ch["cal"] for ch in raw.info["chs"]])
        fif_raw = mne.io.read_raw_fif(fif, verbose="error")

        cases = [
            ("3 channels, whole recording", [0, 1, 2], points),
            (
                f"all {nchan} channels, first 256 MiB",
                list(range(nchan)),
                min(points, (256 << 20) // (2 * nchan)),
            ),
        ]
        print(
            f"{nchan} channels x {points} points of 16-bit values ({os.path.getsize(path) >> 20} MiB), "
            f"fastest of {repeats} runs, MNE-Python {mne.__version__}"
        )
        print()
        print(
            "| measurement | memmap ms | read_samples ms | read_raw ms | FIF ms "
            "| read_raw / read_samples | read_raw / memmap | FIF / read_samples |"
        )
        print("|---|---|---|---|---|---|---|---|")
        for title, channels, stop in cases:
            picks = np.array(channels)
            factors = scales[picks][:, np.newaxis]
            # The memmap floor scales raw data as the sample reader does, to
            # the same bits: in single precision by amvbit / calib (times 1000
            # for the magnetic channels of raw header type 2), then widened and
            # brought to SI units.
            raw_scale = np.array(
                [
                    [np.float32(header["ch"][c]["amvbit"]) / np.float32(header["ch"][c]["calib"])]
                    for c in channels
                ],
                dtype=np.float32,
            )
            if header["raw_header_type"] == 2:
                raw_scale *= np.float32(1000)

            def gather():
                samples = np.memmap(path, dtype=">i2", mode="r", offset=start_data, shape=(points, nchan))
                out = (samples[:stop, picks].T.astype(np.float32) * raw_scale).astype(np.float64)
                out *= factors
                return out

            expected = raw.get_data(picks=picks, stop=stop)
            np.testing.assert_array_equal(gather(), expected)
            np.testing.assert_array_equal(megread.read_samples(path, channels, 0, stop) * factors, expected)
            np.testing.assert_allclose(fif_raw.get_data(picks=picks, stop=stop), expected, rtol=1e-6)
            times = [
                fastest(gather, repeats)[0],
                fastest(lambda: megread.read_samples(path, channels, 0, stop), repeats)[0],
                fastest(lambda: raw.get_data(picks=picks, stop=stop), repeats)[0],
                fastest(lambda: fif_raw.get_data(picks=picks, stop=stop), repeats)[0],
            ]
            memmap, samples, lazy, saved = times
            print(
                f"| {title} | {memmap * 1e3:.0f} | {samples * 1e3:.0f} | {lazy * 1e3:.0f} | "
                f"{saved * 1e3:.0f} | {lazy / samples:.2f} | {lazy / memmap:.2f} | {saved / samples:.2f} |"
            )
        threaded(path, raw, nchan, points, repeats)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def on_threads(count, part):
    """Runs part(i) for i in range(count) on that many threads."""
    with ThreadPoolExecutor(count) as pool:
        list(pool.map(part, range(count)))


def fill_fresh(shape, count):
    """A fresh float64 array (numpy.empty) filled on `count` threads (ctypes
    calls run without the GIL)."""
    out = np.empty(shape)
    size = out.nbytes
    address = out.ctypes.data

    def part(i):
        first, end = size * i // count, size * (i + 1) // count
        ctypes.memset(address + first, 0, end - first)

    on_threads(count, part)
    return out


def file_bytes(path, start, size, count):
    """Reads `size` bytes of `path` from `start` on, on `count` threads in
    1 MiB blocks at their positions."""
    fd = os.open(path, os.O_RDONLY)
    try:

        def part(i):
            at, end = size * i // count, size * (i + 1) // count
            while at < end:
                got = len(os.pread(fd, min(1 << 20, end - at), start + at))
                if got == 0:
                    break
                at += got

        on_threads(count, part)
    finally:
        os.close(fd)


def threaded(path, raw, nchan, points, repeats):
    """Reads into fresh results against their limits at each thread count."""
    counts = [int(n) for n in os.environ.get("MEG_BENCH_THREADS", "1,4").split(",") if n.strip()]
    start_data = raw.header["start_data"]
    shape = (nchan, points)
    warm_bytes = nchan * points * 8

    def warm_up():
        touched = np.ones(warm_bytes // 8)
        del touched

    print()
    print(f"Fresh results of all {nchan} channels, whole recording ({warm_bytes >> 20} MiB of float64):")
    print()
    print(
        "| threads | fill ms | read_samples | Recording.read | MNE preload=True | file bytes ms | 3 channels |"
    )
    print("|---|---|---|---|---|---|---|")
    saved = os.environ.get("MEGREAD_THREADS")
    try:
        for count in counts:
            os.environ["MEGREAD_THREADS"] = str(count)
            fill = fastest(lambda: fill_fresh(shape, count), repeats, warm_up)[0]
            samples = fastest(lambda: megread.read_samples(path, threads=count), repeats, warm_up)[0]
            with megread.Recording(path) as r:
                read = fastest(lambda: r.read(threads=count), repeats, warm_up)[0]
            preload = fastest(
                lambda: megread.read_raw(path, preload=True, verbose="error"), repeats, warm_up
            )[0]
            floor = fastest(lambda: file_bytes(path, start_data, nchan * points * 2, count), repeats)[0]
            three = fastest(lambda: megread.read_samples(path, [0, 1, 2], threads=count), repeats)[0]
            print(
                f"| {count} | {fill * 1e3:.0f} | {samples * 1e3:.0f} ms, {samples / fill:.2f}x "
                f"| {read * 1e3:.0f} ms, {read / fill:.2f}x | {preload * 1e3:.0f} ms, {preload / fill:.2f}x "
                f"({preload / samples:.2f}x read_samples) | {floor * 1e3:.0f} "
                f"| {three * 1e3:.0f} ms, {three / floor:.2f}x |"
            )
    finally:
        if saved is None:
            os.environ.pop("MEGREAD_THREADS", None)
        else:
            os.environ["MEGREAD_THREADS"] = saved


if __name__ == "__main__":
    main()
