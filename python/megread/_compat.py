"""The one place megread reaches past MNE-Python's public interface: the
fields of an Info that MNE's own readers fill in but that no public call
sets (highpass, lowpass, meas_date before a Raw exists, dig and
hpi_results). Every other module imports only MNE's public names."""

import contextlib


def writable(info):
    """A context in which the fields of `info` that MNE locks can be set:
    Info._unlock() where MNE has it, nothing to do where Info is not
    locked."""
    unlock = getattr(info, "_unlock", None)
    return unlock() if unlock is not None else contextlib.nullcontext()
