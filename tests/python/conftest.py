"""Set-up shared by the megread tests: the recordings of make_python_fixtures
(named by MEG_PYTHON_FIXTURES) in a temporary folder whose home/ is the HOME
of the run, with the browser.ini of the site."""

import os
import shutil
import subprocess
import tempfile

import numpy as np
import pytest

# Every recognised format: file name and sampling rate.
RECORDINGS = {
    "native": ("native.raw", 500.0),
    "swapped": ("swapped.raw", 1000.0),
    "blocks": ("blocks.raw", 250.0),
    "legacy": ("legacy.raw", 2000.0),
    "runfile": ("runfile.run", 1000.0),
    "atb": ("atb.dat", 1000.0),
    "bmdsys": ("bmdsys.dat", 1000.0),
    "dm10": ("dm10.dat", 1000.0),
}

_root = None


def pytest_configure(config):
    global _root
    program = os.environ.get("MEG_PYTHON_FIXTURES")
    if not program:
        raise pytest.UsageError("MEG_PYTHON_FIXTURES must name the make_python_fixtures program")
    _root = tempfile.mkdtemp(prefix="megread-tests-")
    home = os.path.join(_root, "home")
    data = os.path.join(_root, "data")
    os.mkdir(home)
    os.mkdir(data)
    # Before anything, MNE-Python included, looks at the home folder.
    os.environ["HOME"] = home
    subprocess.run([program, data, home], check=True)


def pytest_unconfigure(config):
    if _root is not None:
        shutil.rmtree(_root, ignore_errors=True)


def data_file(file_name):
    """The path of a file that make_python_fixtures wrote."""
    return os.path.join(_root, "data", file_name)


def recording(name):
    """The path of a recording of RECORDINGS."""
    return data_file(RECORDINGS[name][0])


def expected(path, nchan):
    """What read_samples must give for every channel and time point of the
    recording at `path`, as make_python_fixtures wrote it."""
    return np.fromfile(path + ".expect", dtype=np.float64).reshape(nchan, -1)
