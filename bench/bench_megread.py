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

Usage (from the project's folder, after the build):
    PYTHONPATH=build/python /usr/bin/python3 bench/bench_megread.py [BUILD]
BUILD is the build folder (default build). MEG_BENCH_CHANNELS,
MEG_BENCH_POINTS and MEG_BENCH_REPEATS change the size and the runs.
"""

import os
import shutil
import subprocess
import sys
import tempfile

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
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
