function event = megft_read_event(filename, varargin)
% MEGFT_READ_EVENT  Events of a biomagnetic recording for FieldTrip.
%
%   EVENT = MEGFT_READ_EVENT(FILENAME) reads the header of the recording
%   FILENAME (a char row or a string scalar) with MEGFT_READ_HEADER, the
%   values of its trigger channels with MEGFT_READ_DATA, and returns
%   FieldTrip's event structure: a column struct array, sorted by sample,
%   with the fields
%
%     type      what the event is (below)
%     value     its code
%     sample    its first time point, counted from 1
%     offset    time points from the event's sample to its time 0
%     duration  its length in time points
%     quality   the quality mark of a trial; empty for other events
%
%   EVENT = MEGFT_READ_EVENT(FILENAME, NAME, VALUE, ...) takes the options
%   of ft_read_event that apply here, names in any case:
%
%     header       the header of MEGFT_READ_HEADER, instead of reading it
%     detectflank  'up' (the default, as in FieldTrip), 'down' or 'both'
%     trigshift    time points from the flank to where the value is taken
%                  (default 0): after it for an up flank, before it for a
%                  down flank
%     chanindx     the channels read as trigger channels (indices into
%                  HDR.label, or a logical mask; default those of chantype
%                  'trigger')
%     type         only events of this type (a text or a cell of texts)
%     value        only events of these values (numbers)
%
%   Any other option is refused with megft:InvalidOption.
%
%   The events, by type:
%
%     'trial'    each entry of the header's trial table that starts within
%                the recording: its start (plus 1) as sample, its length as
%                duration, minus its pre-trigger time points as offset, its
%                type as value and its quality mark as quality. Trials that
%                start past the last time point (the trials an average was
%                made of) are left out, with the warning
%                megft:TrialsOutsideRecording.
%     'segment'  each segment of the library (MEGFT_RECORDING) that has a
%                length and a place in the file: the time point where its
%                samples begin (plus 1) as sample, its length as duration,
%                offset 0, its type as value
%     the label  each flank of a trigger channel (chanindx), as FieldTrip's
%     of the     read_trigger finds them, the value before the recording
%     channel    taken as 0: with 'up' each rise of its value, with 'down'
%                each fall, with 'both' both, typed label_up and
%                label_down. The first time point of the new value is the
%                sample; the value is the one trigshift time points after
%                a rise (the new code for trigshift 0), or trigshift time
%                points before a fall (the code that ends); the duration
%                is the time points until the channel's value changes
%                again; offset 0. Points before the recording count as 0,
%                points past its end as its last value.
%
%   No browser.ini is needed. After MEGREADER_QUIET(true) the warnings
%   are not shown.
%
%   With FieldTrip:
%
%     hdr = ft_read_header(file, 'headerformat', 'megft_read_header');
%     event = ft_read_event(file, 'header', hdr, 'eventformat', 'megft_read_event');
%     cfg = struct('dataset', file, 'headerformat', 'megft_read_header', ...
%                  'dataformat', 'megft_read_data', 'eventformat', 'megft_read_event');
%     cfg.trialdef.eventtype = 'trial';
%     cfg = ft_definetrial(cfg);
%
%   Errors, by identifier: those of MEGFT_READ_HEADER and MEGFT_READ_DATA;
%   megft:InvalidOption for options not in name and value pairs, an option
%   not listed above or a value it cannot take, or a header that is not a
%   struct of MEGFT_READ_HEADER; megft:InvalidChanIndx for a chanindx
%   outside 1 to HDR.nChans.
%
%   See also MEGFT_READ_HEADER, MEGFT_READ_DATA.

if nargin < 1
  filename = '';
end
if isa(filename, 'string') && isscalar(filename)
  filename = char(filename);
end
opt = options(varargin);
hdr = opt.header;
if isempty(hdr)
  hdr = megft_read_header(filename);
elseif ~isstruct(hdr) || ~all(isfield(hdr, {'nChans', 'nSamples', 'label', 'chantype'}))
  error('megft:InvalidOption', 'the header must be the struct of megft_read_header');
end
if ~isfield(hdr, 'orig') || ~all(isfield(hdr.orig, {'ch', 'smpl', 'sgmt'}))
  fresh = megft_read_header(filename);
  hdr.orig = fresh.orig;
end
chans = trigger_channels(opt.chanindx, hdr);

[s1, t1] = segments(megft_recording(filename));
[s2, t2] = trials(hdr.orig, hdr.nSamples, filename);
[s3, t3] = flanks(filename, hdr, chans, opt.detectflank, opt.trigshift);
sample = [s1.sample; s2.sample; s3.sample];
type = [t1; t2; t3];
columns = {type, sample, [s1.value; s2.value; s3.value], [s1.offset; s2.offset; s3.offset], ...
           [s1.duration; s2.duration; s3.duration], [s1.quality; s2.quality; s3.quality]};
keep = true(numel(sample), 1);
if ~isempty(opt.type)
  keep = keep & ismember(type, opt.type);
end
if ~isempty(opt.value)
  keep = keep & ismember(columns{3}, opt.value(:));
end
[~, order] = sort(sample);
order = order(keep(order));
for k = 1:numel(columns)
  column = columns{k}(order);
  if ~iscell(column)
    column = num2cell(column);
  end
  columns{k} = column;
end
quality = columns{6};
quality(cellfun(@isnan, quality)) = {[]};
event = struct('type', columns{1}, 'value', columns{3}, 'sample', columns{2}, ...
               'offset', columns{4}, 'duration', columns{5}, 'quality', quality);
event = reshape(event, [], 1);
end

% The options in name and value pairs, each checked; the defaults of
% ft_read_event for those not given.
function opt = options(pairs)
opt = struct('header', [], 'detectflank', 'up', 'trigshift', 0, 'chanindx', [], 'type', {{}}, ...
             'value', []);
if mod(numel(pairs), 2) ~= 0
  error('megft:InvalidOption', 'megft_read_event takes its options as name and value pairs');
end
for k = 1:2:numel(pairs)
  name = pairs{k};
  if isa(name, 'string') && isscalar(name)
    name = char(name);
  end
  if ~ischar(name) || ~isrow(name)
    error('megft:InvalidOption', 'option %d of megft_read_event is not a name', (k + 1) / 2);
  end
  if ~any(strcmpi(name, fieldnames(opt)))
    error('megft:InvalidOption', 'megft_read_event does not take the option ''%s''', name);
  end
  opt.(lower(name)) = pairs{k + 1};
end
flank = opt.detectflank;
if isa(flank, 'string') && isscalar(flank)
  flank = char(flank);
end
if ~ischar(flank) || ~any(strcmpi(flank, {'up', 'down', 'both'}))
  error('megft:InvalidOption', 'detectflank must be ''up'', ''down'' or ''both''');
end
opt.detectflank = lower(flank);
shift = opt.trigshift;
if ~(isnumeric(shift) && isreal(shift) && isscalar(shift) && isfinite(shift) && shift == round(shift))
  error('megft:InvalidOption', 'trigshift must be a whole number of time points');
end
opt.trigshift = double(shift);
if isa(opt.type, 'string')
  opt.type = cellstr(opt.type);
elseif ischar(opt.type)
  opt.type = {opt.type};
end
if ~iscellstr(opt.type)
  error('megft:InvalidOption', 'type must be a text or a cell array of texts');
end
if ~(isnumeric(opt.value) || islogical(opt.value)) || ~isreal(opt.value)
  error('megft:InvalidOption', 'value must be numbers');
end
opt.value = double(opt.value);
end

% The channels whose flanks are events: chanindx, or those of chantype
% 'trigger'.
function chans = trigger_channels(chanindx, hdr)
if isnumeric(chanindx) && isempty(chanindx)
  chans = find(strcmp(hdr.chantype(:), 'trigger'));
  return;
end
if islogical(chanindx) && (isvector(chanindx) || isempty(chanindx))
  chans = find(chanindx(:));
elseif isnumeric(chanindx) && isreal(chanindx) && isvector(chanindx)
  chans = double(chanindx(:));
else
  error('megft:InvalidChanIndx', 'chanindx must be a vector of channel indices or a logical mask');
end
bad = chans ~= round(chans) | chans < 1 | chans > hdr.nChans;
if any(bad)
  error('megft:InvalidChanIndx', 'chanindx %g is outside 1 to %d', chans(find(bad, 1)), hdr.nChans);
end
chans = unique(chans, 'stable');
end

% The library's segments that have a place in the file.
function [s, type] = segments(description)
table = description.segments;
used = table.start >= 0;
s = columns(table.start(used) + 1, table.type(used), zeros(nnz(used), 1), table.length(used), ...
            nan(nnz(used), 1));
type = repmat({'segment'}, nnz(used), 1);
end

% The trial table, as the header gives it, without the trials that start
% past the recording's last time point.
function [s, type] = trials(orig, nsamples, filename)
n = min(max(orig.nsmpl, 0), numel(orig.smpl));
table = orig.smpl(1:n);
sample = [table.start]' + 1;
inside = sample <= nsamples;
if ~all(inside) && ~megreader_quiet()
  warning('megft:TrialsOutsideRecording', ...
          '%d of the %d trials of %s start past its %d time points and are left out', ...
          nnz(~inside), n, filename, nsamples);
end
table = table(inside);
s = columns(sample(inside), [table.type]', -[table.ntppre]', [table.ntptot]', [table.quality]');
type = repmat({'trial'}, nnz(inside), 1);
end

% The flanks of the trigger channels `chans`, from their changes of value.
function [s, type] = flanks(filename, hdr, chans, detectflank, trigshift)
s = columns([], [], [], [], []);
type = cell(0, 1);
if isempty(chans) || hdr.nSamples < 1
  return;
end
found = changes(filename, hdr, chans);
for i = 1:numel(chans)
  at = found{i}(:, 1);
  new = found{i}(:, 2);
  old = [0; new(1:end - 1)];
  duration = diff([at; hdr.nSamples + 1]);
  if trigshift == 0
    up_value = new;
    down_value = old;
  else
    up_value = value_at(at, new, at + trigshift, hdr.nSamples);
    down_value = value_at(at, new, at - 1 - trigshift, hdr.nSamples);
  end
  label = hdr.label{chans(i)};
  switch detectflank
    case 'up'
      picked = {new > old, up_value, label};
    case 'down'
      picked = {new < old, down_value, label};
    otherwise
      picked = {new > old, up_value, [label '_up']; new < old, down_value, [label '_down']};
  end
  for p = 1:size(picked, 1)
    [which, value, name] = picked{p, :};
    n = nnz(which);
    s = columns([s.sample; at(which)], [s.value; value(which)], [s.offset; zeros(n, 1)], ...
                [s.duration; duration(which)], [s.quality; nan(n, 1)]);
    type = [type; repmat({name}, n, 1)];
  end
end
end

% The value at each of `samples` of a channel whose value changes to new(j)
% at sample at(j): 0 before the recording and before its first change, its
% last value past its end.
function v = value_at(at, new, samples, nsamples)
v = zeros(size(samples));
for k = 1:numel(samples)
  j = find(at <= min(samples(k), nsamples), 1, 'last');
  if ~isempty(j) && samples(k) >= 1
    v(k) = new(j);
  end
end
end

% Each change of value of the channels `chans` (sample, new value), read a
% block of time points at a time; the value before the first time point
% is 0.
function found = changes(filename, hdr, chans)
block = 2^20;
found = cell(numel(chans), 1);
previous = zeros(numel(chans), 1);
for first = 1:block:hdr.nSamples
  last = min(first + block - 1, hdr.nSamples);
  x = megft_read_data(filename, hdr, first, last, chans);
  before = [previous, x(:, 1:end - 1)];
  changed = x ~= before & ~(isnan(x) & isnan(before));
  for i = 1:numel(chans)
    at = find(changed(i, :))';
    found{i} = [found{i}; at + first - 1, x(i, at)'];
  end
  previous = x(:, end);
end
end

% Events as columns, one row per event; a quality of NaN stands for none.
function s = columns(sample, value, offset, duration, quality)
s = struct('sample', double(sample(:)), 'value', double(value(:)), 'offset', double(offset(:)), ...
           'duration', double(duration(:)), 'quality', double(quality(:)));
end
