"""Numbers in text do not follow the process's locale: after
locale.setlocale under a locale whose decimal separator is a comma, every
recording reads as it does in the C locale."""

import locale
import os
import subprocess
import tempfile

import numpy as np
import pytest

import megread
from conftest import RECORDINGS, recording

COMMA = "de_DE.UTF-8"


def _switch_to_comma():
    """Switches to COMMA, made with localedef when the system lacks it;
    False when it cannot be had."""
    try:
        locale.setlocale(locale.LC_ALL, COMMA)
        return locale.localeconv()["decimal_point"] == ","
    except locale.Error:
        pass
    folder = os.path.join(tempfile.gettempdir(), "megreader-locales")
    if not os.path.exists(os.path.join(folder, COMMA, "LC_NUMERIC")):
        building = "%s.new-%d" % (folder, os.getpid())
        os.makedirs(building, exist_ok=True)
        subprocess.run(
            ["localedef", "-c", "-i", "de_DE", "-f", "UTF-8", os.path.join(building, COMMA)],
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
            check=False,
        )
        try:
            os.rename(building, folder)
        except OSError:
            pass
    os.environ["LOCPATH"] = folder
    try:
        locale.setlocale(locale.LC_ALL, COMMA)
    except locale.Error:
        return False
    return locale.localeconv()["decimal_point"] == ","


def _reading(path):
    h = megread.read_header(path)
    return repr(h), megread.read_samples(path, range(h["nchan"]), 0, h["ntpdata"])


def test_every_format_reads_the_same_under_a_comma_locale():
    in_c = {name: _reading(recording(name)) for name in RECORDINGS}
    if not _switch_to_comma():
        pytest.skip("no %s locale, and localedef could not make one" % COMMA)
    try:
        assert float("2.5") == 2.5
        assert locale.atof("2,5") == 2.5, "the comma locale is in force"
        for name in RECORDINGS:
            header, samples = _reading(recording(name))
            assert header == in_c[name][0], name
            np.testing.assert_array_equal(samples, in_c[name][1], err_msg=name)
    finally:
        locale.setlocale(locale.LC_ALL, "C")
