"""The source distribution, as a packager or a user without the project's
tree gets it: it builds a wheel offline, the wheel installs into a venv of
Debian's interpreter, and the package it installs reads, under the
project's version and with complete metadata."""

import os
import shutil
import subprocess
import sys
import tarfile

from conftest import data_file

# What the copy that the sdist is made from leaves out: builds, what
# earlier builds left in a tree, and the tools install-deps.sh put in .cache.
LEFT_OUT = shutil.ignore_patterns(
    ".git", ".cache", "build*", "dist", ".venv", "*.egg-info", "__pycache__", "*.so"
)


def build(*args):
    subprocess.run(
        [sys.executable, "-m", "build", "--no-isolation", *args],
        check=True,
        stdout=subprocess.DEVNULL,
        env=dict(os.environ, MEGREAD_BUILD_JOBS="4"),
    )


def test_the_sdist_builds_a_wheel_that_installs_and_reads(tmp_path):
    version = os.environ["MEG_PROJECT_VERSION"]
    # The sdist from a copy, so that the build leaves nothing in the project's folders.
    tree = tmp_path / "tree"
    shutil.copytree(os.environ["MEG_SOURCE_DIR"], tree, ignore=LEFT_OUT)
    dist = tmp_path / "dist"
    build("--sdist", "--outdir", str(dist), str(tree))
    sdist = dist / f"megread-{version}.tar.gz"
    assert sdist.is_file(), sorted(os.listdir(dist))

    # The wheel from the sdist alone.
    with tarfile.open(sdist) as archive:
        archive.extractall(tmp_path / "unpacked")
    build("--wheel", "--outdir", str(dist), str(tmp_path / "unpacked" / f"megread-{version}"))
    wheels = sorted(dist.glob(f"megread-{version}-*.whl"))
    assert len(wheels) == 1, sorted(os.listdir(dist))

    venv = tmp_path / "venv"
    subprocess.run(["/usr/bin/python3", "-m", "venv", "--system-site-packages", str(venv)], check=True)
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    subprocess.run(
        [str(venv / "bin" / "pip"), "install", "--no-index", "--no-deps", "--quiet", str(wheels[0])],
        check=True,
        env=env,
    )

    check = f"""
import importlib.metadata as metadata
import numpy as np
import megread
assert megread.__file__.startswith({str(venv)!r}), megread.__file__
assert megread.__version__ == {version!r}, megread.__version__
meta = metadata.metadata("megread")
assert meta["Version"] == {version!r}, meta["Version"]
assert meta["License"] == "BSD-3-Clause", meta["License"]
assert meta["Author"] == "The megreader developers", meta["Author"]
assert "License :: OSI Approved :: BSD License" in meta.get_all("Classifier")
assert meta["Description-Content-Type"] == "text/markdown"
assert meta["Summary"] and "pip install" in meta.get_payload()
requires = metadata.requires("megread")
assert any(r.startswith("numpy") for r in requires), requires
assert any(r.startswith("mne") and "extra == 'mne'" in r for r in requires), requires
files = {{str(f) for f in metadata.files("megread")}}
assert any(f.endswith("LICENSE") for f in files), files
x = megread.read_samples({data_file("native.raw")!r}, [0, 3], 0, 5)
assert x.shape == (2, 5) and np.isfinite(x).all()
raw = megread.read_raw({data_file("mne_native.raw")!r}, verbose="error")
np.testing.assert_array_equal(raw.get_data(), megread.read_samples({data_file("mne_native.raw")!r}) *
                              np.array([ch["cal"] for ch in raw.info["chs"]])[:, None])
print("read")
"""
    done = subprocess.run(
        [str(venv / "bin" / "python"), "-c", check], env=env, cwd=tmp_path, capture_output=True, text=True
    )
    assert done.returncode == 0, done.stderr
    assert done.stdout.split()[-1] == "read"
