% megft_read_event in octave-cli on the recordings of make_octave_fixtures.
1;

% The events of type TYPE as columns: sample, value, offset, duration.
function rows = of_type(event, type)
  e = event(strcmp({event.type}, type));
  rows = [[e.sample]' [e.value]' [e.offset]' [e.duration]'];
end

addpath(getenv('MEG_TOOLBOX'));
fx = getenv('MEG_FIXTURES');
home = getenv('HOME');

% The changes of the codes the fixtures write (sample, value, offset,
% duration): the trigger codes, the flag pulse and the parameter pulse.
code = [1 1 0 5; 6 0 0 15; 21 5 0 10; 31 0 0 30; 61 3 0 1; 62 0 0 39; 101 12 0 40; ...
        141 7 0 10; 151 0 0 49; 200 9 0 1];
flag = [51 2 0 5; 56 0 0 145];
param = [71 4 0 10; 81 0 0 120];
% The trial table of the native and legacy recordings: start + 1, type,
% minus the pre-trigger points, length; and the quality marks.
trials = [11 5 -10 40; 41 3 -20 50; 91 12 -10 60];
quality = {1; 0; 2};

% file, {type, expected rows} of every event
cases = {
  'ev_native.raw', {'TRIG', code; 'FLAG', flag; 'PARAM', param; 'trial', trials; ...
                    'segment', [1 1 0 120; 121 2 0 80]}
  'ev_legacy.raw', {'DIG_1', code; 'trial', trials; 'segment', [1 0 0 200]}
  'ev_runfile.run', {'TRIGGER', code}
  'ev_atb.dat', {'ID_UPPER', code; 'FLG_002', flag}
  'ev_bmdsys.dat', {'FLG_002', code; 'FLG_002_6', flag}
  'ev_dm10.dat', {'TRIG_6', code}
  'ev_long.raw', {'TRIG', [2^20 - 1 3 0 4; 2^20 + 3 4 0 3; 2^20 + 6 0 0 95]}
  'ft_blocks.raw', cell(0, 2)
};
for k = 1:size(cases, 1)
  [file, expected] = cases{k, :};
  f = [fx '/' file];
  hdr = megft_read_header(f);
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

% Options in pairs; 'header' with the header of megft_read_header, others
% (as FieldTrip may pass them) passed over.
f = [fx '/ev_native.raw'];
expect(isequal(megft_read_event(f, 'detectflank', 'up', 'Header', []), megft_read_event(f)), 'other options');
expect_id(@() megft_read_event(f, 'header'), 'megft:InvalidOption');
expect_id(@() megft_read_event(f, 1, 2), 'megft:InvalidOption');
expect_id(@() megft_read_event(f, 'header', struct('Fs', 1)), 'megft:InvalidOption');
expect_id(@() megft_read_event([fx '/missing.raw']), 'megft:FileNotFound');
expect_id(@() megft_read_event(), 'megft:FileNotFound');
expect_id(@() megft_read_event([fx '/notes.txt']), 'megft:UnknownFormat');
% Trigger channels need megsamples and so browser.ini; the tables do not.
setenv('HOME', [home '/nowhere']);
expect_id(@() megft_read_event(f), 'megft:NoConfiguration');
expect(numel(megft_read_event([fx '/native.raw'])) == 2, 'the trials of a header without samples');
setenv('HOME', home);
disp('megft_read_event in Octave: all checks passed');
