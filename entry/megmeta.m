function varargout = megmeta(varargin)
% MEGMETA  Header of a biomagnetic recording as a struct.
%
%   A = MEGMETA(FILE) reads the header of the recording FILE (a name with
%   or without a folder, as a char row or a string scalar) in any
%   recognised format and returns it as a struct of 81 fields: texts as
%   character rows, numbers as doubles, the 640 channel descriptions in
%   A.ch, trials in A.smpl, segments in A.sgmt, markers in A.marker.
%   Unused entries are zeros and empty texts. A file of no recognised
%   format gives a struct of zeros and empty texts, without an error.
%
%   Called without an input, or for more than one output, it prints its
%   usage text first. Messages of the library (the folders of browser.ini
%   it looked in, a master header not found) go to the process's standard
%   error stream, not to the console. MEGREADER_QUIET(true) silences the
%   usage text and these messages.
%
%   Errors, by identifier:
%
%     megreader:NotEnoughInputs  "One input required."
%     megreader:TooManyOutputs   "Too many output arguments"
%     megreader:FileNotFound     "File not found.": FILE names no regular
%                                file that can be opened (or is no char row
%                                or string scalar, or is longer than 255
%                                characters)
%     megreader:OutOfMemory      "Not enough memory for the header."
%     megreader:NotBuilt         this help-only file ran instead of the
%                                plug-in, which is not built for the host
%
%   Example:
%
%     a = megmeta('e:/raw/sbjt01/sbjt0101.raw')
%
%   See also MEGSAMPLES, MEGFT_READ_HEADER, MEGREADER_QUIET.

% Reached only when no plug-in for this host lies beside this file.
error('megreader:NotBuilt', ['megmeta is not built for this host: no megmeta.%s in %s. Build the ' ...
      'plug-ins (scripts/build.sh for Octave; cmake -DMEG_BUILD_MATLAB=ON for MATLAB) and ' ...
      'install them into that folder (cmake --install).'], mexext(), fileparts(mfilename('fullpath')));
end
