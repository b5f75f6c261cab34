function varargout = megft_recording(varargin)
% MEGFT_RECORDING  What the library says of a recording, for the toolbox.
%
%   D = MEGFT_RECORDING(FILENAME) gives a struct with, for the nchan
%   channels of the recording FILENAME (a char row or a string scalar):
%
%     kind           nchan rows of char: meg, reference, eeg, trigger,
%                    auxiliary, flag or other
%     coils          nchan x 1: the coils of each channel
%     unit           nchan rows of char: the SI unit T, V or A, or blank when
%                    the unit text names none or the channel carries codes
%     factor         nchan x 1: from the unit of the text to the SI unit
%     trigger        the channel that carries the trigger codes, or 0
%     points_stored  time points per channel the header describes
%     points_held    of those, the ones the file holds for every channel
%     segments       columns start (time point from 0; -1 when its place in
%                    the file begins none), length and type
%     trials         columns start (time point from 0), length, pre, type
%                    and quality
%
%   [D, ORIG] = MEGFT_RECORDING(FILENAME) gives the struct of MEGMETA too,
%   from the same read of the header.
%
%   X = MEGFT_RECORDING(FILENAME, CHANNELS, OFFSET, NPOINTS, FACTORS) reads
%   NPOINTS time points from OFFSET (from 0) of CHANNELS (from 1, doubles)
%   as MEGSAMPLES does, each row k times FACTORS(k) (none when FACTORS is
%   empty); the request must lie within the recording. No browser.ini is
%   needed.
%
%   FILE = MEGFT_RECORDING([]) gives the path of the user's browser.ini,
%   and MEGFT_RECORDING([], KEY, VALUE, ...) writes each text VALUE under
%   KEY into its section paths, keeping the rest of the file (saved beside
%   it and renamed over it); MEGREADER_CONFIG calls it.
%
%   Each call reads the header once and prints nothing: the library's
%   notes are not shown, its warnings come as warnings with the identifier
%   megreader:LibraryWarning. The FieldTrip reader functions call it.
%
%   Errors, by identifier, with a message naming the cause:
%
%     megreader:InvalidArgument   a call of neither form
%     megreader:FileNotFound      FILENAME cannot be opened
%     megreader:UnknownFormat     it is not a recording of a recognised format
%     megreader:ConfigNotSaved    browser.ini cannot be written
%     megreader:InvalidChannel    a channel or span outside the recording
%     megreader:TooManyChannels   samples: more than 640 channels at once
%     megreader:Unreadable        samples stored in a form no reader knows,
%                                 or a file that ends before the span
%     megreader:ReadFailed        a read of the file failed
%     megreader:OutOfMemory       not enough memory
%     megreader:NotBuilt          this help-only file ran instead of the
%                                 plug-in, which is not built for the host
%
%   See also MEGFT_READ_HEADER, MEGFT_READ_DATA, MEGFT_READ_EVENT.

% Reached only when no plug-in for this host lies beside this file.
error('megreader:NotBuilt', ['megft_recording is not built for this host: no megft_recording.%s in ' ...
      '%s. Build the plug-ins (scripts/build.sh for Octave; cmake -DMEG_BUILD_MATLAB=ON for MATLAB) ' ...
      'and install them into that folder (cmake --install).'], mexext(), fileparts(mfilename('fullpath')));
end
