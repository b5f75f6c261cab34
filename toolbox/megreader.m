% MEGREADER  Reader of biomagnetic recordings for MATLAB, Octave and FieldTrip.
% "ver megreader" gives the version.
%
% Plug-ins
%   megmeta           - Header of a biomagnetic recording as a struct.
%   megsamples        - Samples of chosen channels of a biomagnetic recording.
%
% Settings
%   megreader_config  - Write or show the site configuration, browser.ini.
%   megreader_quiet   - Silence the console lines of the plug-ins and the toolbox.
%
% FieldTrip readers (headerformat, dataformat and eventformat)
%   megft_read_header - Header of a biomagnetic recording for FieldTrip.
%   megft_read_data   - Samples of a biomagnetic recording for FieldTrip.
%   megft_read_event  - Events of a biomagnetic recording for FieldTrip.
%
% Used by the FieldTrip readers
%   megft_recording   - What the library says of a recording, for the toolbox.
%
% Errors of the plug-ins have identifiers megreader:..., those of the
% FieldTrip readers megft:...; each function's help lists its own.

% This file holds help only: "help megreader" shows it wherever the toolbox
% folder or Octave's package is on the path.
