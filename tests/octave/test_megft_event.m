% megft_read_event in octave-cli on the recordings of make_octave_fixtures.
1;

% The events of type TYPE as columns: sample, value, offset, duration.
function rows = of_type(event, type)
  e = event(strcmp({event.type}, type));
  rows = [[e.sample]' [e.value]' [e.offset]' [e.duration]'];
end

% The flanks of a table of changes (sample, new value, offset, duration):
% the rises with their new value, or the falls with the value that ends.
function rows = flanks(changes, flank)
  old = [0; changes(1:end - 1, 2)];
  if strcmp(flank, 'up')
    rows = changes(changes(:, 2) > old, :);
  else
    rows = changes(changes(:, 2) < old, :);
    rows(:, 2) = old(changes(:, 2) < old);
  end
end

addpath(getenv('MEG_TOOLBOX'));
fx = getenv('MEG_FIXTURES');
home = getenv('HOME');

% The changes of the codes the fixtures write (sample, value, offset,
% duration): the trigger codes, the flag pulse and the parameter pulse.
% The events are their rises, as FieldTrip's detectflank 'up' has them.
changes = [1 1 0 5; 6 0 0 15; 21 5 0 10; 31 0 0 30; 61 3 0 1; 62 0 0 39; 101 12 0 40; ...
           141 7 0 10; 151 0 0 49; 200 9 0 1];
code = flanks(changes, 'up');
expect(isequal(code(:, 1)', [1 21 61 101 200]), 'the rises of the codes');
flag_changes = [51 2 0 5; 56 0 0 145];
param_changes = [71 4 0 10; 81 0 0 120];
flag = flanks(flag_changes, 'up');
% The trial table of the native and legacy recordings: start + 1, type,
% minus the pre-trigger points, length; and the quality marks.
trials = [11 5 -10 40; 41 3 -20 50; 91 12 -10 60];
quality = {1; 0; 2};

% file, {type, expected rows} of every event: for a trigger channel the
% changes of its value, whose rises are the events.
cases = {
  'ev_native.raw', {'TRIG', changes; 'FLAG', flag_changes; 'PARAM', param_changes; 'trial', trials; ...
                    'segment', [1 1 0 120; 121 2 0 80]}
  'ev_legacy.raw', {'DIG_1', changes; 'trial', trials; 'segment', [1 0 0 200]}
  'ev_runfile.run', {'TRIGGER', changes}
  'ev_atb.dat', {'ID_UPPER', changes; 'FLG_002', flag_changes}
  'ev_bmdsys.dat', {'FLG_002', changes; 'FLG_002_6', flag_changes}
  'ev_dm10.dat', {'TRIG_6', changes}
  'ev_long.raw', {'TRIG', [2^20 - 1 3 0 4; 2^20 + 3 4 0 3; 2^20 + 6 0 0 95]}
};
for k = 1:size(cases, 1)
  [file, given] = cases{k, :};
  f = [fx '/' file];
  hdr = megft_read_header(f);
  % Every flank of every format, typed label_up and label_down.
  both = megft_read_event(f, 'header', hdr, 'detectflank', 'both');
  expected = given;
  for j = 1:size(given, 1)
    [type, changed] = given{j, :};
    if any(strcmp(type, {'trial', 'segment'}))
      continue;
    end
    expected{j, 2} = flanks(changed, 'up');
    expect(isequal(of_type(both, [type '_up']), flanks(changed, 'up')) && ...
           isequal(of_type(both, [type '_down']), flanks(changed, 'down')), sprintf('%s: flanks of %s', file, type));
  end
  event = megft_read_event(f, 'header', hdr);
  expect(isstruct(event) && iscolumn(event) && isequal(fieldnames(event), ...
         {'type'; 'value'; 'sample'; 'offset'; 'duration'; 'quality'}), [file ': event structure']);
  expect(numel(event) == sum(cellfun(@rows, expected(:, 2))), [file ': no other events']);
  expect(issorted([event.sample]), [file ': sorted by sample']);
  for j = 1:size(expected, 1)
    [type, want] = expected{j, :};
    expect(isequal(of_type(event, type), want), sprintf('%s: events of %s', file, type));
  end
  ours = event(strcmp({event.type}, 'trial'));
  expect(isequal(reshape({ours.quality}, [], 1), quality(1:numel(ours))), [file ': quality of the trials']);
  others = event(~strcmp({event.type}, 'trial'));
  expect(all(cellfun(@isempty, {others.quality})), [file ': no quality but for trials']);
  % FieldTrip calls an event function with the file name alone.
  expect(isequal(feval('megft_read_event', f), event), [file ': the header read from the file']);
  expect(isequal(megft_read_event(f, 'header', rmfield(hdr, 'orig')), event), [file ': a header without orig']);

  % A trial loop: each trial read by its event has its trigger code at its
  % time 0, and each code event reads as that code for its duration.
  n = hdr.nChans;
  trig = find(strcmp(hdr.chantype, 'trigger'), 1);
  for e = event'
    dat = megft_read_data(f, hdr, e.sample, e.sample + e.duration - 1, 1:n);
    expect(isequal(size(dat), [n e.duration]), sprintf('%s: %s at %d read whole', file, e.type, e.sample));
    if strcmp(e.type, 'trial')
      expect(dat(trig, 1 - e.offset) == e.value, sprintf('%s: trial at %d starts its code at time 0', file, e.sample));
    elseif ~strcmp(e.type, 'segment')
      c = find(strcmp(hdr.label, e.type));
      expect(all(dat(c, :) == e.value), sprintf('%s: %s holds %g from %d', file, e.type, e.value, e.sample));
    end
  end
end

% The options of ft_read_event, each case the events of one type.
f = [fx '/ev_native.raw'];
hdr = megft_read_header(f);
all_events = megft_read_event(f);
trig = find(strcmp(hdr.label, 'FLAG'));
options = {
  {'detectflank', 'up', 'Header', []}, 'TRIG', code
  {'detectflank', 'DOWN'}, 'TRIG', flanks(changes, 'down')
  {'detectflank', 'both'}, 'TRIG_up', code
  {'detectflank', 'both'}, 'TRIG_down', flanks(changes, 'down')
  {'trigshift', 1}, 'TRIG', [code(:, 1) [1; 5; 0; 12; 9] code(:, 3:4)]
  {'detectflank', 'down', 'trigshift', 1}, 'TRIG', [flanks(changes, 'down')(:, 1) [1; 5; 0; 12; 7] ...
                                                  flanks(changes, 'down')(:, 3:4)]
  {'chanindx', trig}, 'FLAG', flag
  {'chanindx', strcmp(hdr.label, 'FLAG')'}, 'FLAG', flag
  {'chanindx', trig}, 'TRIG', []
  {'type', 'trial'}, 'trial', trials
  {'type', {'TRIG'}, 'value', [5 12]}, 'TRIG', code(ismember(code(:, 2), [5 12]), :)
  {'type', 'segment'}, 'TRIG', []
};
for k = 1:size(options, 1)
  [given, type, want] = options{k, :};
  event = megft_read_event(f, 'header', hdr, given{:});
  expect(isequal(of_type(event, type), want), sprintf('option case %d: events of %s', k, type));
  expect(issorted([event.sample]), sprintf('option case %d: sorted', k));
end
event = megft_read_event(f, 'chanindx', trig);
expect(isempty(setdiff({event.type}, {'FLAG', 'trial', 'segment'})), 'chanindx: no other trigger channel');
event = megft_read_event(f, 'value', 12);
expect(isequal(sort({event.type}), {'TRIG', 'trial'}), 'value: every type of that value');
expect(isequal(megft_read_event(f, 'detectflank', 'up'), all_events), 'up is the default');

refused = {
  {'header'}, 'megft:InvalidOption'
  {1, 2}, 'megft:InvalidOption'
  {'header', struct('Fs', 1)}, 'megft:InvalidOption'
  {'threshold', 0.5}, 'megft:InvalidOption'
  {'eventformat', 'megft_read_event'}, 'megft:InvalidOption'
  {'detectflank', 'bit'}, 'megft:InvalidOption'
  {'detectflank', 1}, 'megft:InvalidOption'
  {'trigshift', 1.5}, 'megft:InvalidOption'
  {'trigshift', [1 2]}, 'megft:InvalidOption'
  {'type', 5}, 'megft:InvalidOption'
  {'value', 'x'}, 'megft:InvalidOption'
  {'chanindx', 0}, 'megft:InvalidChanIndx'
  {'chanindx', hdr.nChans + 1}, 'megft:InvalidChanIndx'
  {'chanindx', {1}}, 'megft:InvalidChanIndx'
};
for k = 1:size(refused, 1)
  [given, id] = refused{k, :};
  expect_raised(@() megft_read_event(f, given{:}), id);
end

% An average of 100 time points whose trial table holds the trials it was
% made of: those past its end are left out, with a warning.
blocks = [fx '/ft_blocks.raw'];
lastwarn('', '');
event = megft_read_event(blocks);
[~, id] = lastwarn();
expect(strcmp(id, 'megft:TrialsOutsideRecording'), 'warning for the trials past the end');
expect(isequal(of_type(event, 'trial'), [1 1 -20 100]) && numel(event) == 1, 'the trial within the average');
warning('error', 'megft:TrialsOutsideRecording');
expect_raised(@() megft_read_event(blocks), 'megft:TrialsOutsideRecording');
warning('on', 'megft:TrialsOutsideRecording');
expect_id(@() megft_read_event([fx '/missing.raw']), 'megft:FileNotFound');
expect_id(@() megft_read_event(), 'megft:FileNotFound');
expect_id(@() megft_read_event([fx '/notes.txt']), 'megft:UnknownFormat');
% A fresh account without browser.ini gets the same events, trigger
% flanks among them, without a warning.
with = megft_read_event(f);
setenv('HOME', [home '/nowhere']);
lastwarn('', '');
event = megft_read_event(f);
[~, id] = lastwarn();
setenv('HOME', home);
expect(isempty(id), 'no warning without browser.ini');
expect(isequal(event, with) && numel(unique({event.type})) > 2, 'the same events without browser.ini');
disp('megft_read_event in Octave: all checks passed');
