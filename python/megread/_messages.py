"""Where the library's messages go in Python: its notes to MNE's logger
(the logging.Logger "mne", at level DEBUG, shown with verbose="debug" or
MNE's log level), its warnings as RuntimeWarnings through MNE's warn once
MNE-Python is imported, else through warnings.warn. A note says what the
library looked for (the configured folders, a master header not found, a
browser.ini Python does without): nothing a user must act on, so nothing
MNE's default level shows."""

import logging
import sys
import warnings

_logger = logging.getLogger("mne")


def emit(messages):
    """Sends each (is_warning, text) pair of one library call."""
    for is_warning, text in messages:
        text = text.strip()
        if not text:
            continue
        if not is_warning:
            _logger.debug(text)
        elif "mne" in sys.modules:
            from mne.utils import warn

            warn(text, ignore_namespaces=("mne", "megread"))
        else:
            warnings.warn(text, RuntimeWarning, stacklevel=2)
