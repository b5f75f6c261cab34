function previous = megreader_quiet(quiet)
% MEGREADER_QUIET  Silence the console lines of the plug-ins and the toolbox.
%
%   MEGREADER_QUIET(true) silences every console line and note of megmeta,
%   megsamples and the FieldTrip readers (the usage text, INIDIR-INIT ...
%   INIDIR-END, "ERROR: configuration file not found.", the library's
%   notes and warnings on the terminal, and the toolbox's warnings), in
%   every plug-in of this MATLAB or Octave session, until
%   MEGREADER_QUIET(false) brings them back. Errors are raised as before.
%
%   PREVIOUS = MEGREADER_QUIET(...) gives the setting before the call;
%   MEGREADER_QUIET() gives the setting alone. By default it is off.
%
%   The setting is the environment variable MEGREADER_QUIET of the
%   process, which each plug-in reads at the start of every call (each
%   holds a library of its own): quiet while it is set to anything but
%   empty or 0. Processes started from the session inherit it.
%
%   Example:
%
%     was = megreader_quiet(true);
%     x = megsamples(1:4, 0, 1000, file);   % nothing on the console
%     megreader_quiet(was);
%
%   See also MEGSAMPLES, MEGMETA, MEGREADER_CONFIG.

value = getenv('MEGREADER_QUIET');
previous = ~isempty(value) && ~strcmp(value, '0');
if nargin > 0
  if ~(islogical(quiet) || isnumeric(quiet)) || ~isscalar(quiet) || isnan(double(quiet))
    error('megreader:InvalidArgument', 'megreader_quiet takes true or false');
  end
  if quiet
    setenv('MEGREADER_QUIET', '1');
  else
    setenv('MEGREADER_QUIET', '0');
  end
end
end
