"""Times a study scan on dask.distributed: the mean and RMS of every channel
of every recording of a study, read by 1, 2 and 4 worker processes of a
LocalCluster, against the sequential read of the same study in this process
and against plain reads of the same files by as many processes (the floor:
what the page cache gives).

Writes STUDY recordings of 256 channels of 16-bit values (64 MiB each
unless MEG_BENCH_POINTS says otherwise) with write_bench_recording into a
temporary folder and reads them once into the page cache. Then, fastest of
REPEATS runs:

  sequential  megread.Recording.read of every recording whole, in SI
              units, reduced with numpy in this process
  N workers   megread.to_dask of every recording (default chunks), reduced
              by dask on a LocalCluster of N processes of one thread each
  N readers   N processes reading the files' bytes with readinto, no
              values made: the floor of N-fold reading from the page cache
  N scans     N processes of a pool, each making the sequential scan of its
              share of the study: what N processes of this machine give,
              with no dask in between (the scaling floor)

Usage (from the project's folder, after the build):
    PYTHONPATH=build/python /usr/bin/python3 bench/bench_dask.py [BUILD]
MEG_BENCH_STUDY (default 8), MEG_BENCH_POINTS (131072) and
MEG_BENCH_REPEATS (3) change the study and the runs, MEG_BENCH_CHUNKS the
time points per chunk (default: to_dask's).
"""

import multiprocessing
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np

import megread
from bench_timing import fastest

NCHAN = 256


def read_bytes(paths):
    """Reads the files' bytes into one buffer: the page cache's floor."""
    buffer = bytearray(1 << 24)
    total = 0
    for path in paths:
        with open(path, "rb", buffering=0) as f:
            while True:
                n = f.readinto(buffer)
                if not n:
                    break
                total += n
    return total


def sequential(study):
    """Mean and RMS per channel of each recording, read whole, one after
    another."""
    results = []
    for path in study:
        with megread.Recording(path) as r:
            factors = np.array([c["factor"] for c in r.channels()])[:, np.newaxis]
            x = r.read() * factors
        results.append((x.mean(axis=1), np.sqrt((x * x).mean(axis=1))))
    return results


def scan_share(study):
    """The sequential scan of a share of the study, for a pool process."""
    sequential(study)


def main():
    import dask.array as da
    import distributed

    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    count = int(os.environ.get("MEG_BENCH_STUDY", 8))
    points = int(os.environ.get("MEG_BENCH_POINTS", 131072))
    repeats = int(os.environ.get("MEG_BENCH_REPEATS", 3))
    chunks = int(os.environ["MEG_BENCH_CHUNKS"]) if "MEG_BENCH_CHUNKS" in os.environ else None
    folder = tempfile.mkdtemp(prefix="bench-dask-")
    try:
        study = []
        for k in range(count):
            path = os.path.join(folder, f"subject{k:02d}.raw")
            subprocess.run(
                [os.path.join(build, "bench", "write_bench_recording"), path, str(NCHAN), str(points)],
                check=True,
            )
            study.append(path)
        size = sum(os.path.getsize(p) for p in study)
        read_bytes(study)
        print(
            f"{count} recordings of {NCHAN} channels x {points} points of 16-bit values "
            f"({size >> 20} MiB), chunks of {chunks or 'default'} points, fastest of {repeats} runs, "
            f"{os.cpu_count()} CPUs, "
            f"load {os.getloadavg()[0]:.1f}"
        )
        print()
        base, want = fastest(lambda: sequential(study), repeats)
        print(
            "| scan | s | MiB/s | x sequential | N x time / sequential | N readers s | N scans s "
            "| time / N scans |"
        )
        print("|---|---|---|---|---|---|---|---|")
        print(f"| sequential | {base:.2f} | {size / base / 2**20:.0f} | 1.00 | 1.00 | | | |")
        for workers in (1, 2, 4):
            with multiprocessing.get_context("spawn").Pool(workers) as pool:
                shares = [study[i::workers] for i in range(workers)]
                floor, _ = fastest(lambda: sum(pool.map(read_bytes, shares)), repeats)
                pool.map(scan_share, [[p] for p in study[:workers]])  # the processes import megread
                scans, _ = fastest(lambda: pool.map(scan_share, shares), repeats)
            with distributed.LocalCluster(
                n_workers=workers,
                threads_per_worker=1,
                processes=True,
                dashboard_address=None,
                silence_logs=40,
            ) as cluster, distributed.Client(cluster) as client:
                arrays = [megread.to_dask(path, chunks=chunks) for path in study]
                reductions = [(x.mean(axis=1), da.sqrt((x * x).mean(axis=1))) for x in arrays]
                client.compute(reductions[:1], sync=True)  # the workers import megread
                took, got = fastest(lambda: client.compute(reductions, sync=True), repeats)
            for (mean, rms), (m, r) in zip(got, want):
                np.testing.assert_allclose(mean, m, rtol=1e-9)
                np.testing.assert_allclose(rms, r, rtol=1e-9)
            print(
                f"| {workers} worker{'s' if workers > 1 else ''} | {took:.2f} | {size / took / 2**20:.0f} "
                f"| {base / took:.2f} | {workers * took / base:.2f} | {floor:.3f} | {scans:.2f} "
                f"| {took / scans:.2f} |"
            )
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
