"""pip installs megread with its extension from the project's sources, as a
Python user installs it, and the package imports and reads from there."""

import os
import shutil
import subprocess
import sys

from conftest import data_file

# What setup.py and pyproject.toml build from.
SOURCES = ["setup.py", "pyproject.toml", "MANIFEST.in", "README.md",
           "header", "data", "geometry", "support", "signal", "buffers", "tools", "python"]


def test_pip_installs_a_package_that_reads(tmp_path):
    source_dir = os.environ["MEG_SOURCE_DIR"]
    tree = tmp_path / "src"
    target = tmp_path / "site"
    tree.mkdir()
    # A copy, so that the build leaves nothing in the project's folders.
    for name in SOURCES:
        path = os.path.join(source_dir, name)
        if os.path.isdir(path):
            shutil.copytree(path, tree / name, ignore=shutil.ignore_patterns("__pycache__"))
        else:
            shutil.copy(path, tree / name)
    subprocess.run([sys.executable, "-m", "pip", "install", "--no-build-isolation", "--no-deps",
                    "--no-index", "--quiet", "--target", str(target), str(tree)], check=True)

    check = f"""
import importlib.metadata
import numpy as np
import megread
assert megread.__file__.startswith({str(target)!r}), megread.__file__
assert importlib.metadata.version("megread") == megread.__version__
x = megread.read_samples({data_file("native.raw")!r}, [0, 3], 0, 5)
assert x.shape == (2, 5) and np.isfinite(x).all()
raw = megread.read_raw({data_file("mne_native.raw")!r}, verbose="error")
np.testing.assert_array_equal(raw.get_data(), megread.read_samples({data_file("mne_native.raw")!r}) *
                              np.array([ch["cal"] for ch in raw.info["chs"]])[:, None])
print(megread.__version__)
"""
    env = dict(os.environ, PYTHONPATH=str(target))
    done = subprocess.run([sys.executable, "-c", check], env=env, cwd=tmp_path,
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split()[-1] == __import__("megread").__version__
