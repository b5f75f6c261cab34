function varargout = megsamples(varargin)
% MEGSAMPLES  Samples of chosen channels of a biomagnetic recording.
%
%   X = MEGSAMPLES(CHLIST, OFFSET, NPOINTS, FILE) reads NPOINTS time points
%   from time point OFFSET (counted from 0) of the channels CHLIST of the
%   recording FILE (a char row or a string scalar) and returns a
%   numel(CHLIST) x NPOINTS double matrix: row j holds channel CHLIST(j).
%   Raw acquisition data are scaled to physical units (the unit of each
%   channel's header entry).
%
%   CHLIST holds channel numbers, counted from 1, of any numeric class and
%   any shape, taken in linear order (column by column), each cut towards
%   zero; repeats are allowed. A logical CHLIST selects the channels where
%   it is true. OFFSET and NPOINTS are the first elements of theirs, cut
%   towards zero. An empty CHLIST, or NPOINTS of 0 or less, gives an empty
%   matrix.
%
%   A span past the end of a continuous (time-multiplexed) recording is
%   moved back to end with it; points that cannot be filled, in any
%   layout, are zero.
%
%   Console and messages: each read prints INIDIR-INIT, a blank line, the
%   home folder and INIDIR-END on the console. The site configuration
%   browser.ini must be in the home folder (HOME, else HOMEDRIVE and
%   HOMEPATH) or at c:/corvina/config/browser.ini; without it the console
%   shows "ERROR: configuration file not found." and nothing is returned,
%   without an error (X = MEGSAMPLES(...) then fails as for any function
%   that returns nothing). Messages of the library (the folders it looked
%   in, a master header not found, a file cut short) go to the process's
%   standard error stream, not to the console. MEGREADER_CONFIG writes
%   browser.ini; MEGREADER_QUIET(true) silences all of these lines.
%
%   Errors, by identifier:
%
%     megreader:NotEnoughInputs    "ERROR: Four input required."
%     megreader:TooManyOutputs     "ERROR: Too many output arguments"
%     megreader:InvalidArgument    CHLIST, OFFSET or NPOINTS not real
%                                  numeric or logical, or OFFSET or NPOINTS
%                                  empty
%     megreader:TooManyChannels    CHLIST of more than 640 entries
%     megreader:OutOfMemory        a matrix the host cannot hold
%     megreader:InvalidChannel     a channel outside 1 to the recording's
%                                  nchan, refused before a sample is read
%                                  ("ERROR: Channel 0 outside 1 to nchan
%                                  (4).")
%     megreader:ReadFailed         "Error in reading data.": FILE names no
%                                  regular file that can be opened, or a
%                                  read of it failed
%     megreader:NotBuilt           this help-only file ran instead of the
%                                  plug-in, which is not built for the host
%
%   Example:
%
%     a = megsamples([1 2 3], 0, 1000, 'e:/raw/sbjt01/sbjt0101.raw')
%
%   See also MEGMETA, MEGFT_READ_DATA, MEGREADER_CONFIG, MEGREADER_QUIET.

% Reached only when no plug-in for this host lies beside this file.
error('megreader:NotBuilt', ['megsamples is not built for this host: no megsamples.%s in %s. Build ' ...
      'the plug-ins (scripts/build.sh for Octave; cmake -DMEG_BUILD_MATLAB=ON for MATLAB) and ' ...
      'install them into that folder (cmake --install).'], mexext(), fileparts(mfilename('fullpath')));
end
