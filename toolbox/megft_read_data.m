function dat = megft_read_data(filename, hdr, begsample, endsample, chanindx, varargin)
% MEGFT_READ_DATA  Samples of a biomagnetic recording for FieldTrip.
%
%   DAT = MEGFT_READ_DATA(FILENAME, HDR, BEGSAMPLE, ENDSAMPLE, CHANINDX)
%   reads time points BEGSAMPLE to ENDSAMPLE (counted from 1, both
%   included) of the channels CHANINDX (indices into HDR.label, or a
%   logical mask of them) of the recording FILENAME (a char row or a string
%   scalar) and returns a numel(CHANINDX) x (ENDSAMPLE - BEGSAMPLE + 1)
%   double matrix in the units HDR.chanunit names (fT to T, uV to V, ...).
%   This is the form FieldTrip's ft_read_data calls a reader with. HDR is
%   the header of MEGFT_READ_HEADER; when it is empty the header is read
%   from FILENAME. BEGSAMPLE defaults to 1, ENDSAMPLE to HDR.nSamples and
%   CHANINDX to all channels.
%
%   DAT = MEGFT_READ_DATA(FILENAME, 'header', HDR, 'begsample', B,
%   'endsample', E, 'chanindx', C, ...) takes the options of ft_read_data,
%   in name and value pairs, names in any case:
%
%     header         the header of MEGFT_READ_HEADER (read when absent)
%     begsample      first time point, from 1 (default 1)
%     endsample      last time point (default HDR.nSamples; Inf: the last)
%     begtrial       first trial, endtrial last trial: the recording is one
%     endtrial       continuous trial, so both can only be 1; not together
%                    with begsample or endsample
%     chanindx       channel indices or a logical mask (default all)
%     checkboundary  true or false; one trial has no boundary to cross
%
%   The samples are read once, with nothing printed on the console; the
%   library's warnings (a file cut short) come as warnings with the
%   identifier megreader:LibraryWarning (none after MEGREADER_QUIET(true)).
%   No browser.ini is needed.
%
%   With FieldTrip:
%
%     hdr = ft_read_header(file, 'headerformat', 'megft_read_header');
%     dat = ft_read_data(file, 'header', hdr, 'dataformat', 'megft_read_data');
%
%   Errors, by identifier, instead of samples the recording does not hold:
%     megft:InvalidBegSample      BEGSAMPLE not a whole number from 1 to HDR.nSamples
%     megft:InvalidEndSample      ENDSAMPLE not a whole number from BEGSAMPLE to HDR.nSamples
%     megft:InvalidBegTrial       begtrial other than 1
%     megft:InvalidEndTrial       endtrial other than begtrial
%     megft:InvalidChanIndx       an index that is not a whole number from 1 to HDR.nChans
%     megft:InvalidOption         an option that is not one of the above, not in
%                                 name and value pairs, or samples and trials together
%     megft:UnsupportedDataType   samples stored in a form that cannot be read
%     megft:ReadFailed            the file cannot be read
%   and those of MEGFT_READ_HEADER when the header is read.
%
%   See also MEGFT_READ_HEADER, MEGFT_READ_EVENT, MEGSAMPLES.

% A short read is over in well under a millisecond and every statement
% costs the interpreter microseconds. FieldTrip's call, a header of
% megft_read_header and a span inside it, goes to the plug-in at once: it
% takes only real double scalars and lists, whole numbers, channels of the
% file, and the header's factors index only its channels, so that anything
% else fails there and is worked out below. The plug-in's read errors are
% raised at once, without a second call.
if nargin == 5 && isstruct(hdr)
  try
    data_type = hdr.orig.data_type;
    fast = isnumeric(begsample) && isnumeric(endsample) && begsample >= 1 && begsample <= endsample && ...
           endsample <= hdr.nSamples && any(data_type == hdr.megft_storage_codes) && isvector(chanindx);
    if fast
      dat = megft_recording(filename, chanindx, begsample - 1, endsample - begsample + 1, ...
                            hdr.megft_factor(chanindx));
      return;
    end
  catch err
    if any(strcmp(err.identifier, read_errors()))
      raise_read_failure(filename, err);
    end
  end
end
if nargin >= 2 && (ischar(hdr) || isa(hdr, 'string'))
  given = {hdr};
  if nargin >= 3, given{2} = begsample; end
  if nargin >= 4, given{3} = endsample; end
  if nargin >= 5, given{4} = chanindx; end
  [hdr, begsample, endsample, chanindx] = options([given varargin], filename);
elseif nargin > 5
  error('megft:InvalidOption', 'megft_read_data takes a header, begsample, endsample and chanindx, or options in pairs');
else
  if nargin < 2 || isempty(hdr)
    hdr = megft_read_header(filename);
  end
  if nargin < 3 || isempty(begsample)
    begsample = 1;
  end
  if nargin < 4 || isempty(endsample)
    endsample = hdr.nSamples;
  end
  if nargin < 5
    chanindx = 1:hdr.nChans;
  end
end
if isa(filename, 'string') && isscalar(filename)
  filename = char(filename);
end
ns = hdr.nSamples;
nc = hdr.nChans;
if islogical(chanindx) && (isvector(chanindx) || isempty(chanindx))
  chans = find(chanindx(:));
else
  chans = chanindx(:);
end
if ~(isnumeric(begsample) && isreal(begsample) && isscalar(begsample) && isnumeric(endsample) && ...
     isreal(endsample) && isscalar(endsample) && begsample >= 1 && begsample <= endsample && ...
     endsample <= ns && begsample == round(begsample) && endsample == round(endsample) && ...
     (isnumeric(chanindx) || islogical(chanindx)) && isreal(chanindx) && ...
     (isvector(chanindx) || isempty(chanindx)) && all(chans >= 1 & chans <= nc & chans == round(chans)))
  refuse(begsample, endsample, chanindx, chans, ns, nc);
end
chans = double(chans);
begsample = double(begsample);
endsample = double(endsample);
npoints = endsample - begsample + 1;
if isempty(chans)
  dat = zeros(0, npoints);
  return;
end
% A header of megft_read_header brings its unit factors, the megmeta
% struct and the storage codes the library reads; header_parts works out
% what another lacks.
try
  factor = hdr.megft_factor;
  data_type = hdr.orig.data_type;
  codes = hdr.megft_storage_codes;
  usable = isa(factor, 'double') && isreal(factor) && iscolumn(factor) && numel(factor) == nc && ...
           isnumeric(codes);
catch
  usable = false;
end
if ~usable
  try
    [factor, data_type, codes] = header_parts(hdr, filename);
  catch err
    raise_read_failure(filename, err);
  end
end
if ~(isnumeric(data_type) && isscalar(data_type) && any(data_type == codes))
  error('megft:UnsupportedDataType', '%s stores its samples as data type %d, which cannot be read', ...
        filename, data_type);
end

% Each channel is read once, however often it is asked for; a list in
% increasing order, the usual request, is read as it stands. The toolbox's
% plug-in scales each row by its factor as it reads.
where = [];
if all(diff(chans) > 0)
  wanted = chans;
else
  [wanted, ~, where] = unique(chans);
end
try
  dat = megft_recording(filename, wanted, begsample - 1, npoints, factor(wanted));
catch err
  raise_read_failure(filename, err);
end
if ~isempty(where)
  dat = dat(where, :);
end
end

% The key-value form: the header (read when not given), the span and the
% channels, as ft_read_data takes them.
function [hdr, begsample, endsample, chanindx] = options(pairs, filename)
if mod(numel(pairs), 2) ~= 0
  error('megft:InvalidOption', 'megft_read_data takes its options as name and value pairs');
end
names = {'header', 'begsample', 'endsample', 'chanindx', 'checkboundary', 'begtrial', 'endtrial'};
given = struct();
for k = 1:2:numel(pairs)
  name = pairs{k};
  if isa(name, 'string') && isscalar(name)
    name = char(name);
  end
  if ~ischar(name) || ~isrow(name) || ~any(strcmpi(name, names))
    error('megft:InvalidOption', 'megft_read_data does not take the option %s', shown(name));
  end
  given.(lower(name)) = pairs{k + 1};
end
hdr = field_or(given, 'header', []);
if isempty(hdr)
  hdr = megft_read_header(filename);
end
begsample = field_or(given, 'begsample', []);
endsample = field_or(given, 'endsample', []);
begtrial = field_or(given, 'begtrial', []);
endtrial = field_or(given, 'endtrial', []);
% No channels or an empty list: all of them, as ft_read_data has it.
chanindx = field_or(given, 'chanindx', []);
if isnumeric(chanindx) && isempty(chanindx)
  chanindx = 1:hdr.nChans;
end
check = field_or(given, 'checkboundary', true);
if ~((islogical(check) || isnumeric(check)) && isscalar(check))
  error('megft:InvalidOption', 'checkboundary must be true or false');
end
by_samples = ~isempty(begsample) || ~isempty(endsample);
by_trials = ~isempty(begtrial) || ~isempty(endtrial);
if by_samples && by_trials
  error('megft:InvalidOption', 'select the data by samples or by trials, not both');
end
if ~by_samples
  % The recording is one continuous trial: trial 1 is all of it.
  if isempty(begtrial), begtrial = 1; end
  if isempty(endtrial), endtrial = hdr.nTrials; end
  if ~(isnumeric(begtrial) && isscalar(begtrial) && begtrial == 1)
    error('megft:InvalidBegTrial', 'begtrial %s is outside 1 to %d', shown(begtrial), hdr.nTrials);
  end
  if ~(isnumeric(endtrial) && isscalar(endtrial) && endtrial == 1)
    error('megft:InvalidEndTrial', 'endtrial %s is outside %d to %d', shown(endtrial), begtrial, hdr.nTrials);
  end
  begsample = 1;
  endsample = hdr.nSamples;
end
if isempty(begsample)
  begsample = 1;
end
if isempty(endsample) || (isnumeric(endsample) && isscalar(endsample) && endsample == Inf)
  endsample = hdr.nSamples;
end
end

function value = field_or(s, name, default)
if isfield(s, name)
  value = s.(name);
else
  value = default;
end
end

% The unit factors, the data type and the storage codes the library reads
% for a header that lacks the factors (worked out again), the megmeta struct
% (the file's own is read) or the codes (the library's, of the file).
function [factor, data_type, codes] = header_parts(hdr, filename)
factor = [];
if isfield(hdr, 'megft_factor')
  factor = hdr.megft_factor;
end
codes = [];
if isfield(hdr, 'megft_storage_codes') && isnumeric(hdr.megft_storage_codes)
  codes = hdr.megft_storage_codes;
end
factor_usable = isa(factor, 'double') && isreal(factor) && iscolumn(factor) && numel(factor) == hdr.nChans;
if ~factor_usable || isempty(codes)
  description = megft_recording(filename);
  codes = description.storage_codes;
end
if ~factor_usable
  if ~isfield(hdr, 'orig') || ~isfield(hdr.orig, 'ch')
    fresh = megft_read_header(filename);
    hdr.orig = fresh.orig;
  end
  [~, ~, factor] = megft_channels(description, hdr.orig, hdr.nChans);
end
try
  data_type = hdr.orig.data_type;
catch
  fresh = megft_read_header(filename);
  data_type = fresh.orig.data_type;
end
end

% The error of the first argument that is not what megft_read_data takes,
% in the order they are given.
function refuse(begsample, endsample, chanindx, chans, ns, nc)
if ~(isnumeric(begsample) && isreal(begsample) && isscalar(begsample) && isfinite(begsample) && ...
     begsample == round(begsample)) || begsample < 1 || begsample > ns
  error('megft:InvalidBegSample', 'begsample %s is outside 1 to %d', shown(begsample), ns);
end
if ~(isnumeric(endsample) && isreal(endsample) && isscalar(endsample) && isfinite(endsample) && ...
     endsample == round(endsample)) || endsample < begsample || endsample > ns
  error('megft:InvalidEndSample', 'endsample %s is outside %d to %d', shown(endsample), begsample, ns);
end
if ~((isnumeric(chanindx) || islogical(chanindx)) && isreal(chanindx) && ...
     (isvector(chanindx) || isempty(chanindx)))
  error('megft:InvalidChanIndx', 'chanindx must be a vector of channel indices or a logical mask');
end
chans = double(chans);
bad = chans ~= round(chans) | chans < 1 | chans > nc;
error('megft:InvalidChanIndx', 'chanindx %s is outside 1 to %d', shown(chans(find(bad, 1))), nc);
end

function text = shown(x)
if ischar(x) && isrow(x)
  text = ['''' x ''''];
elseif isnumeric(x) && isscalar(x)
  text = num2str(x);
else
  text = sprintf('of class %s and size %s', class(x), mat2str(size(x)));
end
end

% The plug-in's errors that no request could mend.
function ids = read_errors()
ids = {'megreader:FileNotFound', 'megreader:UnknownFormat', ...
       'megreader:ReadFailed', 'megreader:Unreadable', 'megreader:OutOfMemory', 'megreader:NotBuilt'};
end

% The plug-in's error by its identifier.
function raise_read_failure(filename, err)
switch err.identifier
  case {'megreader:FileNotFound', 'megreader:UnknownFormat', 'megreader:ReadFailed', ...
        'megreader:Unreadable', 'megreader:InvalidChannel', 'megreader:OutOfMemory'}
    error('megft:ReadFailed', 'cannot read %s: %s', filename, err.message);
  otherwise
    rethrow(err);
end
end
