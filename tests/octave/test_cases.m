% The table of cases (tests/cases/recordings.json, named by MEG_CASES)
% through the toolbox: for each recording of make_python_fixtures, the
% channel types, units and factors of megft_read_header and the trigger,
% trial and segment events of megft_read_event.
addpath(getenv('MEG_TOOLBOX'));
data = getenv('MEG_FIXTURES');
text = fileread(getenv('MEG_CASES'));
cases = jsondecode(text, 'makeValidName', false);
recordings = cases.recordings;
if ~iscell(recordings)
  recordings = num2cell(recordings);
end
expect(numel(recordings) >= 8, 'the table holds every format');
% FieldTrip's type words of the table's kinds (MEG and reference channels
% by their first three letters: magnetometer or gradiometer).
words = struct('meg', 'meg', 'reference', 'ref', 'eeg', 'eeg', 'trigger', 'trigger', 'flag', 'trigger', ...
               'auxiliary', 'misc', 'other', 'misc');
for r = 1:numel(recordings)
  c = recordings{r};
  file = fullfile(data, c.file);
  hdr = megft_read_header(file);
  expect(hdr.nSamples == c.points, [c.file ': nSamples']);
  channels = c.channels;
  expect(hdr.nChans == numel(channels), [c.file ': nChans']);
  for k = 1:hdr.nChans
    % Each channel is [kind, unit, factor].
    [kind, unit, factor] = channels{k}{:};
    want = words.(kind);
    expect(strncmp(hdr.chantype{k}, want, numel(want)), sprintf('%s: channel %d is %s, not %s', c.file, k, ...
                                                                  hdr.chantype{k}, kind));
    if ~isempty(unit)
      expect(strcmp(hdr.chanunit{k}, unit) && hdr.megft_factor(k) == factor, ...
             sprintf('%s: channel %d in %s times %g', c.file, k, unit, factor));
    else
      expect(hdr.megft_factor(k) == 1, sprintf('%s: channel %d unscaled', c.file, k));
    end
  end
  event = megft_read_event(file, 'header', hdr);
  types = {event.type};
  samples = [event.sample];
  values = {event.value};
  for i = 1:size(c.trials, 1)
    t = c.trials(i, :);
    expect(any(strcmp(types, 'trial') & samples == t(1) + 1), sprintf('%s: trial %d', c.file, i));
  end
  segments = c.segments;
  placed = 0;
  for i = 1:size(segments, 1)
    if segments(i, 1) >= 0
      placed = placed + 1;
      expect(any(strcmp(types, 'segment') & samples == segments(i, 1) + 1), sprintf('%s: segment %d', c.file, i));
    end
  end
  expect(nnz(strcmp(types, 'segment')) == placed, [c.file ': segments with a place in the file']);
  if isfield(c, 'events')
    found = zeros(0, 3);
    for e = 1:numel(event)
      k = find(strcmp(hdr.label, event(e).type));
      if numel(k) == 1 && strcmp(hdr.chantype{k}, 'trigger') && event(e).value ~= 0
        found(end + 1, :) = [k, event(e).sample - 1, event(e).value];
      end
    end
    found = sortrows(found, [1 2]);
    stated = reshape(c.events, [], 3);
    expect(isequal(found, stated), [c.file ': trigger events']);
  end
end

% What megft_recording cannot describe it refuses with the library's message.
notes = fullfile(data, 'notes.txt');
expect_error('megft_recording', sprintf('megft_recording(''%s'')', notes), [notes ': not a recognised recording']);
absent = fullfile(data, 'absent.raw');
expect_error('megft_recording', sprintf('megft_recording(''%s'')', absent), [absent ': No such file or directory']);
expect_error('megft_recording', 'megft_recording()', ['Usage: [description, header] = megft_recording(file name) ' ...
             'or samples = megft_recording(file name, channels, offset, npoints, factors)']);
