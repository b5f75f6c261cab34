function event = megft_read_event(filename, varargin)
% MEGFT_READ_EVENT  Events of a biomagnetic recording for FieldTrip.
%
%   EVENT = MEGFT_READ_EVENT(FILENAME) reads the header of the recording
%   FILENAME with MEGFT_READ_HEADER, the values of its trigger channels with
%   MEGFT_READ_DATA, and returns FieldTrip's event structure: a column
%   struct array, sorted by sample, with the fields
%
%     type      what the event is (below)
%     value     its code
%     sample    its first time point, counted from 1
%     offset    time points from the event's sample to its time 0
%     duration  its length in time points
%     quality   the quality mark of a trial; empty for other events
%
%   EVENT = MEGFT_READ_EVENT(FILENAME, 'header', HDR) uses the header HDR
%   of MEGFT_READ_HEADER instead of reading it again. Other options, as
%   FieldTrip may pass them in name and value pairs, are passed over.
%
%   The events, by type:
%
%     'trial'    each entry of the header's trial table: its start (plus 1)
%                as sample, its length as duration, minus its pre-trigger
%                time points as offset, its type as value and its quality
%                mark as quality
%     'segment'  each segment of the library (MEGFT_RECORDING) that has a
%                length and a place in the file: the time point where its
%                samples begin (plus 1) as sample, its length as duration,
%                offset 0, its type as value
%     the label  each change of value of a channel whose HDR.chantype is
%     of the     'trigger' (digital and flag channels, and a parameter
%     channel    channel that is the recording's trigger): the first time
%                point of the new value as sample, the new value as value
%                (0 when the code ends), the time points it lasts as
%                duration, offset 0. The value before the recording is
%                taken as 0: a code at the first time point is an event.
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
%   Errors: those of MEGFT_READ_HEADER and MEGFT_READ_DATA, and
%   megft:InvalidOption for options not in name and value pairs or a
%   header that is not a struct of MEGFT_READ_HEADER.
%
%   See also MEGFT_READ_HEADER, MEGFT_READ_DATA.

if nargin < 1
  filename = '';
end
hdr = [];
if mod(numel(varargin), 2) ~= 0
  error('megft:InvalidOption', 'megft_read_event takes its options as name and value pairs');
end
for k = 1:2:numel(varargin)
  name = varargin{k};
  if ~ischar(name) || ~isrow(name)
    error('megft:InvalidOption', 'option %d of megft_read_event is not a name', (k + 1) / 2);
  end
  if strcmpi(name, 'header')
    hdr = varargin{k + 1};
  end
end
if isempty(hdr)
  hdr = megft_read_header(filename);
elseif ~isstruct(hdr) || ~all(isfield(hdr, {'nChans', 'nSamples', 'label', 'chantype'}))
  error('megft:InvalidOption', 'the header must be the struct of megft_read_header');
end
if ~isfield(hdr, 'orig') || ~all(isfield(hdr.orig, {'ch', 'smpl', 'sgmt'}))
  fresh = megft_read_header(filename);
  hdr.orig = fresh.orig;
end

[s1, t1] = segments(megft_recording(filename));
[s2, t2] = trials(hdr.orig);
[s3, t3] = changes(filename, hdr);
sample = [s1.sample; s2.sample; s3.sample];
[~, order] = sort(sample);
type = [t1; t2; t3];
columns = {type, sample, [s1.value; s2.value; s3.value], [s1.offset; s2.offset; s3.offset], ...
           [s1.duration; s2.duration; s3.duration], [s1.quality; s2.quality; s3.quality]};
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

% The library's segments that have a place in the file.
function [s, type] = segments(description)
table = description.segments;
used = table.start >= 0;
s = columns(table.start(used) + 1, table.type(used), zeros(nnz(used), 1), table.length(used), ...
            nan(nnz(used), 1));
type = repmat({'segment'}, nnz(used), 1);
end

% The trial table, as the header gives it.
function [s, type] = trials(orig)
n = min(max(orig.nsmpl, 0), numel(orig.smpl));
table = orig.smpl(1:n);
s = columns([table.start]' + 1, [table.type]', -[table.ntppre]', [table.ntptot]', [table.quality]');
type = repmat({'trial'}, n, 1);
end

% Each change of value of the trigger channels, read a block of time points
% at a time; the value before the first time point is 0.
function [s, type] = changes(filename, hdr)
chans = find(strcmp(hdr.chantype(:), 'trigger'));
s = columns([], [], [], [], []);
type = cell(0, 1);
if isempty(chans) || hdr.nSamples < 1
  return;
end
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
for i = 1:numel(chans)
  at = found{i}(:, 1);
  n = numel(at);
  duration = diff([at; hdr.nSamples + 1]);
  s = columns([s.sample; at], [s.value; found{i}(:, 2)], [s.offset; zeros(n, 1)], ...
              [s.duration; duration], [s.quality; nan(n, 1)]);
  type = [type; repmat(hdr.label(chans(i)), n, 1)];
end
end

% Events as columns, one row per event; a quality of NaN stands for none.
function s = columns(sample, value, offset, duration, quality)
s = struct('sample', double(sample(:)), 'value', double(value(:)), 'offset', double(offset(:)), ...
           'duration', double(duration(:)), 'quality', double(quality(:)));
end
