"""Headers and samples of MEG recordings, for Python and MNE-Python.

read_header and read_samples read every recognised format as the plug-ins
megmeta and megsamples do, opening the file at each call; a Recording keeps
one file open, its header read once, for many reads. read_raw gives an
MNE-Python Raw object that reads its samples through a Recording when they
are needed; use_coil_def gives MNE's forward modelling the coils of its
channels. MNE-Python is imported only by read_raw and the coil functions.

The library's notes go to MNE's logger (the logging.Logger "mne", at level
INFO) and its warnings are RuntimeWarnings: nothing is written to standard
error.
"""

from ._megread import Recording, read_header, read_samples

__version__ = "2.0.0"

__all__ = ["Recording", "read_header", "read_samples", "read_raw", "RawMegread", "use_coil_def", "write_coil_def",
           "__version__"]


def read_raw(fname, preload=False, verbose=None):
    """Reads a recording as an MNE-Python Raw object (a RawMegread).

    The samples stay in the file until they are needed (preload=False) and
    are then read through a Recording that stays open while the Raw lives
    (a copy, or the Raw after close(), opens the file again when it reads);
    preload=True reads them all now and closes the file, and a file name
    as preload reads them into a memory map there, as MNE's readers do.
    verbose is MNE's: the library's notes show with verbose=True.
    Channel names come from the labels (an empty label becomes the channel
    number from 1, a repeated one gets "_<number>" appended), channel types
    from the library's kinds (MEG "mag", reference "ref_meg", EEG "eeg";
    the trigger channel, the one itri names or the parameter channel
    labelled TRIGGER, and digital and flag channels "stim", so that
    mne.find_events finds their codes; auxiliary, other parameter channels
    and any other code "misc"), and values are in SI units by the library's
    unit table: T, V or A, alone or behind one prefix f, p, n, u (or the
    micro sign, in Latin-1 or UTF-8), m or k, give the base unit and its
    factor; stim channels carry codes and are never scaled. A unit text
    the table does not hold, one that is not T on a MEG channel, or none on
    a MEG or EEG channel leaves the values as read (MEG channels keep the
    unit T, others none) with a warning. Each
    channel's first coil gives its position (millimetres to metres) and,
    for MEG channels, its orientation in loc; a MEG channel of several
    coils gets a coil type of its geometry, which MNE knows within
    megread.use_coil_def.

    The rest of the header reaches the info and the annotations: meas_date
    from the date and time texts (read as UTC), subject_info from the
    subject fields, highpass and lowpass from the hardware filter, the
    marker coils and the EEG positions as info['dig'] (in the frame of the
    MEG coils, MNE's device frame), and the trials and segments as
    annotations "trial/type T/quality Q" (from the trial's trigger to its
    end) and "segment/type S" (from the time point where the segment's
    samples begin in the file). The result's `header` is the dict of
    read_header.
    """
    from ._raw import RawMegread

    return RawMegread(fname, preload=preload, verbose=verbose)


def use_coil_def(raw):
    """A context in which MNE's forward modelling knows the coils of the
    recording `raw` (a Raw of read_raw, or a header of read_header):

        with megread.use_coil_def(raw):
            fwd = mne.make_forward_solution(raw.info, None, src, sphere)

    A MEG channel of two or more coils reaches MNE as a coil type of its
    own (30000 to 59999, one per distinct geometry of the recording)
    whose loc places its coil frame at its first coil, z along that coil's
    orientation; the definition holds every coil as a point with its
    orientation and weight. Outside such a block MNE does not know these
    types. Channels of one coil are point magnetometers, known everywhere.
    Epochs and Evoked of the recording use the same types: pass the Raw
    they came from. Yields the path of the definition file.
    """
    from ._coils import use_coil_def

    return use_coil_def(raw)


def write_coil_def(raw, fname):
    """Writes the coil definitions of use_coil_def to the file `fname`, for
    mne.forward.use_coil_def(fname), e.g. in a later session."""
    from ._coils import write_coil_def

    write_coil_def(raw, fname)


def __getattr__(name):
    if name == "RawMegread":
        from ._raw import RawMegread

        return RawMegread
    raise AttributeError(f"module 'megread' has no attribute {name!r}")
