function varargout = megft_reader(varargin)
% MEGFT_READER  The toolbox's reads of headers and samples (internal).
%
%   ORIG = MEGFT_READER('header', FILE) is the struct of MEGMETA(FILE);
%   X = MEGFT_READER('samples', FILE, CHANNELS, OFFSET, NPOINTS, FACTORS)
%   is MEGSAMPLES(CHANNELS, OFFSET, NPOINTS, FILE) with row k times
%   FACTORS(k) (none when FACTORS is empty). Each reads the header once,
%   prints nothing on the console and keeps the library's notes off the
%   standard error stream; the library's warnings come as warnings with
%   the identifier megreader:LibraryWarning.
%
%   The FieldTrip reader functions call it; call those instead.
%
%   Errors, by identifier:
%
%     megreader:InvalidArgument   a call of neither form
%     megreader:FileNotFound      'header': FILE cannot be opened
%     megreader:NoConfiguration   'samples': no browser.ini in the home
%                                 folder nor at c:/corvina/config
%     megreader:ReadFailed        'samples': FILE cannot be opened or read
%     megreader:InvalidChannel    a channel outside 1 to the file's nchan
%     megreader:TooManyChannels   more than 640 channels
%     megreader:OutOfMemory       not enough memory
%     megreader:NotBuilt          this help-only file ran instead of the
%                                 plug-in, which is not built for the host
%
%   See also MEGFT_READ_HEADER, MEGFT_READ_DATA.

% Reached only when no plug-in for this host lies beside this file.
error('megreader:NotBuilt', ['megft_reader is not built for this host: no megft_reader.%s in %s. ' ...
      'Build the plug-ins (scripts/build.sh for Octave; cmake -DMEG_BUILD_MATLAB=ON for MATLAB) and ' ...
      'install them into that folder (cmake --install).'], mexext(), fileparts(mfilename('fullpath')));
end
