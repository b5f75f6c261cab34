"""Headers and samples of MEG recordings, for Python and MNE-Python.

read_header and read_samples read every recognised format as the plug-ins
megmeta and megsamples do, opening the file at each call; a Recording keeps
one file open, its header read once, for many reads. read_raw gives an
MNE-Python Raw object that reads its samples through a Recording when they
are needed; use_coil_def gives MNE's forward modelling the coils of its
channels. to_dask gives a recording as a dask array whose chunks are read where they
are computed. MNE-Python is imported only by read_raw and the coil
functions, dask only by to_dask.

The library's notes go to MNE's logger (the logging.Logger "mne", at level
DEBUG) and its warnings are RuntimeWarnings: nothing is written to standard
error.
"""

# The version is the project's, built into the extension.
from ._megread import Recording, __version__, read_header, read_samples

__all__ = [
    "Recording",
    "read_header",
    "read_samples",
    "read_raw",
    "RawMegread",
    "use_coil_def",
    "write_coil_def",
    "to_dask",
    "write_bids",
    "__version__",
]


def read_raw(fname, preload=False, verbose=None):
    """Reader for a MEG recording of any format megread reads.

    Parameters
    ----------
    fname : path-like
        Path to the recording (str, bytes or os.PathLike).
    preload : bool or str (default False)
        Preload data into memory for data manipulation and faster indexing.
        If True, the data will be preloaded into memory (fast, requires
        large amount of memory) and the file closed. If preload is a
        string, preload is the file name of a memory-mapped file which is
        used to store the data on the hard drive (slower, requires less
        memory). If False, the samples stay in the file and are read, when
        they are needed, through a megread.Recording that stays open while
        the Raw lives; a copy, an unpickled Raw and the Raw after close()
        open the file again when they read.
    verbose : bool | str | int | None
        Control verbosity of the logging output. If None, use the default
        verbosity level. See MNE's logging documentation. The library's
        notes (the master-header search) show at "debug".

    Returns
    -------
    raw : instance of RawMegread
        A Raw object containing the recording; its ``header`` is the dict
        of megread.read_header.

    See Also
    --------
    mne.io.Raw : Documentation of attributes and methods.
    megread.read_header : The header as a dict.
    megread.Recording : Samples read by span, without MNE.
    megread.use_coil_def : The coils of the recording for MNE's forward models.
    megread.to_dask : The recording as a dask array.

    Notes
    -----
    What goes where::

        header                     MNE
        -------------------------  ---------------------------------------
        ch[k].label                ch_names; an empty label becomes the
                                   channel number from 1, a repeated one
                                   gets "_<number>" appended
        ch[k].type, itri           channel types from the library's kinds:
                                   MEG "mag", reference "ref_meg", EEG
                                   "eeg"; the trigger channel (the one itri
                                   names, or the parameter channel labelled
                                   TRIGGER), digital and flag channels
                                   "stim", whose codes mne.find_events
                                   finds; auxiliary, other parameter
                                   channels and any other code "misc"
        ch[k].unit                 unit and cal by the library's unit
                                   table: T, V or A, alone or behind one
                                   prefix f, p, n, u (or the micro sign, in
                                   Latin-1 or UTF-8), m or k, give the base
                                   unit and the factor to it; stim channels
                                   carry codes and are never scaled
        ch[k].flag                 info['bads'] for a flag of 1
        ch[k].pos[0]               loc: position (mm to m) and, for MEG
                                   channels, orientation; a MEG channel of
                                   several coils gets a coil type of its
                                   own (megread.use_coil_def)
        marker, i_coil             info['dig'] HPI points (ident the coil
                                   number), head frame; the same coils in
                                   the device frame in info['hpi_results']
        EEG positions              info['dig'] EEG points and the EEG
                                   channels' loc, head frame
        (no fiducials)             dev_head_t the identity; nominal
                                   fiducials on the head frame's axes
        date, time                 meas_date (read as UTC)
        first_name, last_name, id, subject_info (his_id from id, height in
        sub_info                   m, weight in kg)
        notes                      info['description']
        hw_low_fr, hw_hig_fr       highpass, lowpass
        smpl                       annotations "trial/type T/quality Q",
                                   from the trial's trigger to its end
        sgmt                       annotations "segment/type S", from the
                                   time point where the segment's samples
                                   begin in the file

    MNE's own coil definitions give each coil of a gradiometer an area,
    while the recording gives its coils as points: only the point
    magnetometer (coil type 2000, of every channel of one coil) is the same
    sensor in both. A MEG channel of several coils keeps its own coil type,
    and so does a FIF file saved from the Raw: a fresh session, which does
    not know the type, makes forward models from the FIF with the coil
    definitions written beside it::

        megread.write_coil_def(raw, "rec-coils.dat")  # with raw.save(...)
        # later, in any session, with MNE alone:
        raw = mne.io.read_raw_fif("rec_raw.fif")
        with mne.use_coil_def("rec-coils.dat"):
            fwd = mne.make_forward_solution(raw.info, None, src, sphere)

    A unit text the table does not hold, one that is not T on a MEG
    channel, or none on a MEG or EEG channel leaves the values as read (MEG
    channels keep the unit T, others none) with a warning. Fields that do
    not fit MNE (a date that is none, a filter past the Nyquist frequency,
    a trial past the end) are left out with a warning.
    """
    from ._raw import RawMegread

    return RawMegread(fname, preload=preload, verbose=verbose)


def to_dask(path, chunks=None, channels=None):
    """The recording at `path` as a dask array, read where it is computed.

    Parameters
    ----------
    path : path-like
        Path to the recording.
    chunks : int | tuple | dict | str | None
        The blocks: an int gives blocks of every channel and that many
        time points; any other form is dask's (dask.array.core's
        normalize_chunks): a size per axis such as (16, 5000) (-1 or None
        for the whole axis), the sizes of every block of each axis,
        'auto', a byte size such as '64 MiB', a dict by axis ({1: 5000});
        None gives blocks of every channel and dask's chunk size (its
        configuration's array.chunk-size, 128 MiB unless set). Sizes are
        whole numbers: 2.5 raises TypeError.
    channels : list of int | None
        The channels (from 0, in any order, repeats allowed); None for all.
        Whole numbers: 0.5 raises TypeError.

    Returns
    -------
    array : dask.array.Array
        float64 of shape (len(channels), time points the file holds), the
        values of read_raw: in SI units (each channel times the factor of
        its unit text; codes and unknown units as read), in blocks of
        channels and time points. Each block is one positioned read of the
        file, made by the
        process that computes it: the array pickles as the file's absolute
        path, so dask.distributed workers of this machine (or of any that
        sees the file at that path) read their chunks themselves. A process
        keeps up to 16 recordings open between its chunks. A chunk raises
        ValueError when the file at the path is not the one to_dask
        described: another one put in its place (even of the same size and
        modification time, as cp -p and rsync -a leave it), or its bytes
        changed.

    See Also
    --------
    megread.Recording : Pickles as its path, as a lazy Raw of read_raw does.
    """
    from ._dask import to_dask

    return to_dask(path, chunks=chunks, channels=channels)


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


def write_bids(
    fname, bids_root, subject, task, session=None, run=None, overwrite=False, anonymize=False, line_freq=None
):
    """Writes the recording `fname` into the BIDS data set at `bids_root`
    (made when absent) as MNE's FIF, with the sidecar files BIDS asks for;
    returns the path of the FIF.

    The recording goes to sub-<subject>[/ses-<session>]/meg/ as
    sub-<subject>[_ses-<session>]_task-<task>[_run-<run>]_meg.fif (split
    into _split-01, _split-02, ... past MNE's 2 GB), written through MNE
    from read_raw, beside its _meg.json (TaskName, SamplingFrequency,
    PowerLineFrequency: `line_freq` in Hz or "n/a", the header's hardware
    and software filters, channel counts, RecordingDuration),
    _channels.tsv (name, type, units, sampling_frequency, low_cutoff,
    high_cutoff, status: bad for info['bads']), _events.tsv and .json (the
    codes of the trigger channels as mne.find_events(raw, consecutive=True,
    shortest_event=1, initial_event=True) finds them, trial_type
    "trigger/<code>"; the trials and segments of the annotations, trial_type
    their description) and the session's _coordsystem.json (the frame of
    the MEG coils, in which the reader gives every position). The data
    set's dataset_description.json, README and participants.json are
    written when absent; participants.tsv and the session's _scans.tsv and
    .json get the subject's and the recording's rows.

    Labels are letters and digits only (ValueError otherwise; a run may be
    an int). A recording the data set holds already raises
    FileExistsError unless `overwrite` is True. A recording that read_raw
    or MNE's save refuses raises before the data set is changed: every file
    of the recording is made in a scratch folder first and moved in whole.

    With `anonymize`, the FIF is anonymized by MNE's Raw.anonymize (the
    measurement date shifted to 2000-01-01, names, identifiers, notes,
    weight and height removed) and its birthday left out too; the
    participant keeps only the age at the recording and the sex, and
    scans.tsv marks the recording anonymized, its acq_time shifted.
    """
    from ._bids import write_bids

    return write_bids(
        fname,
        bids_root,
        subject,
        task,
        session=session,
        run=run,
        overwrite=overwrite,
        anonymize=anonymize,
        line_freq=line_freq,
    )


def __getattr__(name):
    if name == "RawMegread":
        from ._raw import RawMegread

        return RawMegread
    raise AttributeError(f"module 'megread' has no attribute {name!r}")
