function file = megreader_config(varargin)
% MEGREADER_CONFIG  Write or show the site configuration, browser.ini.
%
%   MEGREADER_CONFIG('data_root', D, 'raw_data', R, 'cal_data', C) writes
%   the folders given into the user's browser.ini: the file the plug-ins
%   look for first, HOME/browser.ini (c:/corvina/config/browser.ini where
%   HOME is not set, as on most Windows machines), in its section [paths].
%   Any of the three keys may be left out: keys not given, and every other
%   line of the file, stay as they are. The folder of the file is made
%   when it is not there. The file is written beside the old one and
%   renamed over it once complete, so a failed save leaves the old file.
%
%     data_root   root folder of the processed data (master headers are
%                 looked for in data_root/<subject>/)
%     raw_data    folder of the raw data
%     cal_data    folder of the calibration and sensor-position files
%
%   MEGREADER_CONFIG with no arguments shows where the file is and what it
%   holds. FILE = MEGREADER_CONFIG(...) gives the file's path.
%
%   megsamples needs the file (without it, it prints "ERROR: configuration
%   file not found." and returns nothing); megmeta and the FieldTrip
%   readers read recordings without it.
%
%   Errors, by identifier:
%
%     megreader:UnknownKey        a key other than the three above
%     megreader:InvalidArgument   arguments not in key-value pairs, or a
%                                 value that is no text, holds "#" or a
%                                 line break, or is too long
%     megreader:ConfigNotSaved    the file or its folder cannot be written
%
%   Example:
%
%     megreader_config('data_root', '/data/', 'raw_data', '/data/rawdata/', ...
%                      'cal_data', '/data/calibration/');
%
%   See also MEGSAMPLES, MEGMETA, MEGREADER_QUIET.

if mod(nargin, 2) ~= 0
  error('megreader:InvalidArgument', 'megreader_config takes key-value pairs: ''data_root'', D, ...');
end
keys = {'data_root', 'raw_data', 'cal_data'};
args = varargin;
for k = 1:2:numel(args)
  key = args{k};
  if isa(key, 'string') && isscalar(key)
    key = char(key);
  end
  if ~ischar(key) || ~any(strcmp(key, keys))
    if ischar(key)
      shown = key;
    else
      shown = class(key);
    end
    error('megreader:UnknownKey', 'megreader_config: unknown key %s; the keys are data_root, raw_data and cal_data', ...
          shown);
  end
  value = args{k + 1};
  if isa(value, 'string') && isscalar(value)
    value = char(value);
  end
  if ~ischar(value) || (~isempty(value) && size(value, 1) ~= 1)
    error('megreader:InvalidArgument', 'megreader_config: the value of %s must be a text', key);
  end
  args{k} = key;
  args{k + 1} = value;
end

path = megft_recording([]);
if nargin == 0
  if nargout > 0
    file = path;
    return;
  end
  fprintf('%s\n', path);
  if exist(path, 'file') == 2
    fprintf('%s', fileread(path));
  else
    fprintf('(not there yet: megreader_config(''data_root'', D, ''raw_data'', R, ''cal_data'', C) writes it)\n');
  end
  return;
end

folder = fileparts(path);
if ~isempty(folder) && exist(folder, 'dir') ~= 7
  [made, message] = mkdir(folder);
  if ~made
    error('megreader:ConfigNotSaved', 'megreader_config: cannot make the folder %s: %s', folder, message);
  end
end
try
  path = megft_recording([], args{:});
catch err
  % Octave puts the plug-in's name before its message.
  error(err.identifier, 'megreader_config: %s', regexprep(err.message, '^megft_recording: ', ''));
end
if nargout > 0
  file = path;
end
end
