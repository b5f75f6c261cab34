% megft_read_header in octave-cli on the recordings of make_octave_fixtures.
toolbox = getenv('MEG_TOOLBOX');
addpath(toolbox);
if strcmp(getenv('MEG_TOOLBOX_ONLY'), '1')
  % The installed folder alone holds the plug-ins, their help and the functions.
  for name = {'megmeta', 'megsamples', 'megft_read_header', 'megft_read_data', 'megft_read_event'}
    expect(strcmp(fileparts(which(name{1})), toolbox), [name{1} ' in the toolbox folder']);
  end
  expect(~isempty(strfind(help('megsamples'), 'browser.ini')), 'help of megsamples');
  % Contents.m lists every function of the folder and the version.
  contents = fileread(fullfile(toolbox, 'Contents.m'));
  expect(~isempty(regexp(contents, '^% MEGREADER .*\n% Version \d+\.\d+', 'once')), 'Contents.m version line');
  listed = regexp(contents, '%   (\w+) +- ', 'tokens');
  listed = sort(cellfun(@(t) t{1}, listed, 'UniformOutput', false));
  files = dir(fullfile(toolbox, '*.m'));
  functions = setdiff(regexprep({files.name}, '\.m$', ''), {'Contents', 'megreader'});
  expect(isequal(listed, sort(functions)), ['Contents.m lists ' strjoin(functions, ', ')]);
  % help megreader (megreader.m, for Octave's package folder) lists the same.
  again = regexp(fileread(fullfile(toolbox, 'megreader.m')), '%   (\w+) +- ', 'tokens');
  expect(isequal(sort(cellfun(@(t) t{1}, again, 'UniformOutput', false)), listed), 'megreader.m lists them too');
end
fx = getenv('MEG_FIXTURES');

% file, Fs, nSamples, nSamplesPre, labels, type words, units
cases = {
  'ft_mixed.raw', 500, 300, 0, ...
    {'MAG_1'; 'GRAD_2'; 'GRAD_3'; 'REF_1'; 'REF_2'; 'EEG_1'; 'EREF_1'; 'TRIG'; 'FLAG'; 'AUX_1'; '11'; 'MAG_X'; 'EMU'}, ...
    {'megmag'; 'megaxial'; 'megaxial'; 'refmag'; 'refgrad'; 'eeg'; 'eeg'; 'trigger'; 'trigger'; 'misc'; 'misc'; 'megmag'; 'misc'}, ...
    {'T'; 'T'; 'T'; 'T'; 'T'; 'V'; 'V'; 'unknown'; 'unknown'; 'V'; 'deg'; 'unknown'; 'V'}
  'ft_blocks.raw', 250, 100, 20, {'MAG_1'; 'MAG_2'; 'MAG_3'}, {'megmag'; 'megaxial'; 'megmag'}, {'T'; 'T'; 'T'}
  'ft_blocks_cut.raw', 250, 60, 20, {'MAG_1'; 'MAG_2'; 'MAG_3'}, {'megmag'; 'megaxial'; 'megmag'}, {'T'; 'T'; 'T'}
  'ft_swapped.raw', 1000, 200, 0, {'EEG_1'; 'EEG_2'; 'TRIG'; 'STIM'}, ...
    {'eeg'; 'eeg'; 'trigger'; 'trigger'}, {'V'; 'V'; 'unknown'; 'unknown'}
  'ft_legacy.raw', 2000, 150, 0, {'MAG_001'; 'MAG_002'; 'ELE_1'}, {'megmag'; 'megaxial'; 'eeg'}, {'T'; 'T'; 'V'}
  'ft_truncated.raw', 100, 250, 0, {'C1'; 'C2'}, {'megmag'; 'megmag'}, {'unknown'; 'unknown'}
  'ft_runfile.run', 1000, 40, 0, {'MAG_1'; 'MAG_REF_1'; 'ELC_1'; 'AUX_1'; 'TRIGGER'}, ...
    {'megmag'; 'refmag'; 'eeg'; 'misc'; 'trigger'}, {'T'; 'T'; 'V'; 'V'; 'unknown'}
  'ft_atb.dat', 1000, 30, 0, {'MAG_001'; 'MAG_002'; 'REF_001'; 'ELEC_001'; 'ID_UPPER'; 'FLG_002'}, ...
    {'megmag'; 'megmag'; 'refmag'; 'eeg'; 'trigger'; 'trigger'}, {'T'; 'T'; 'T'; 'V'; 'unknown'; 'unknown'}
  'ft_bmdsys.dat', 1000, 30, 0, {'MAG_001'; 'MAG_002'; 'REF_001'; 'ELEC_001'; 'FLG_002'; 'FLG_002_6'}, ...
    {'megmag'; 'megmag'; 'refmag'; 'eeg'; 'trigger'; 'trigger'}, {'T'; 'T'; 'T'; 'V'; 'unknown'; 'unknown'}
  'dm10.dat', 1000, 50, 0, {'MAG_1'; 'MAG_2'; 'REF_3'; 'EEG_4'; 'AUX_5'; 'TRIG_6'}, ...
    {'megmag'; 'megaxial'; 'refgrad'; 'eeg'; 'misc'; 'trigger'}, {'T'; 'T'; 'T'; 'V'; 'V'; 'unknown'}
  'native.raw', 1000, 0, 0, {'C1'; 'C2'; 'C3'}, {'megmag'; 'megaxial'; 'megmag'}, {'T'; 'unknown'; 'unknown'}
};

for k = 1:size(cases, 1)
  [file, fs, nsamples, npre, labels, types, units] = cases{k, :};
  f = [fx '/' file];
  hdr = megft_read_header(f);
  n = numel(labels);
  expect(hdr.Fs == fs && hdr.nChans == n && hdr.nTrials == 1, [file ': Fs, nChans, nTrials']);
  expect(hdr.nSamples == nsamples && hdr.nSamplesPre == npre, [file ': nSamples, nSamplesPre']);
  expect(iscell(hdr.label) && isequal(hdr.label, labels), [file ': label']);
  expect(isequal(hdr.chantype, types), [file ': chantype']);
  expect(isequal(hdr.chanunit, units), [file ': chanunit']);
  % The whole megmeta struct (a full isequal of it takes seconds in Octave).
  o = megmeta(f);
  expect(isequal(fieldnames(hdr.orig), fieldnames(o)) && isequal(hdr.orig.ch(n), o.ch(n)) && ...
         isequal(hdr.orig.smpl(1), o.smpl(1)) && hdr.orig.ntpdata == o.ntpdata, [file ': orig']);

  meg = find(strncmp(types, 'meg', 3) | strncmp(types, 'ref', 3));
  expect(isfield(hdr, 'grad') == ~isempty(meg), [file ': grad only with magnetic channels']);
  if isempty(meg)
    continue;
  end
  g = hdr.grad;
  expect(isequal(g.label, labels(meg)) && isequal(g.chantype, types(meg)) && ...
         isequal(g.chanunit, units(meg)) && strcmp(g.unit, 'mm'), [file ': grad labels and units']);
  expect(strcmp(g.type, 'meg') && isequal(g.balance, struct('current', 'none')), ...
         [file ': grad type and balance as ft_datatype_sens has them']);
  ncoils = arrayfun(@(i) hdr.orig.ch(i).ncoils, meg);
  expect(isequal(size(g.coilpos), [sum(ncoils) 3]) && isequal(size(g.coilori), [sum(ncoils) 3]), ...
         [file ': one row per coil']);
  expect(isequal(size(g.tra), [numel(meg) sum(ncoils)]), [file ': tra shape']);
  expect(isequal(size(g.chanpos), [numel(meg) 3]) && isequal(size(g.chanori), [numel(meg) 3]), ...
         [file ': chanpos and chanori shape']);
  col = 0;
  for i = 1:numel(meg)
    d = hdr.orig.ch(meg(i));
    cols = col + (1:d.ncoils);
    expect(abs(sum(g.tra(i, :)) - sum(d.wgt(1:d.ncoils))) < 1e-12, [file ': tra row sums the weights']);
    expect(isequal(g.tra(i, cols), d.wgt(1:d.ncoils)'), [file ': tra row holds the coil weights']);
    for j = 1:d.ncoils
      expect(isequal(g.coilpos(cols(j), :), d.pos(j).r_s.comp') && ...
             isequal(g.coilori(cols(j), :), d.pos(j).u_s.comp'), [file ': coil position']);
    end
    if d.ncoils == 0
      expect(all(isnan([g.chanpos(i, :) g.chanori(i, :)])), [file ': no coil, no position']);
      continue;
    end
    expect(isequal(g.chanpos(i, :), g.coilpos(cols(1), :)) && ...
           isequal(g.chanori(i, :), g.coilori(cols(1), :)), [file ': chanpos is the first coil']);
    col = cols(end);
  end
end

% The electric channels with a position (a coil away from the origin), at
% their first coil, in every format: file, labels, positions in mm.
electrodes = {
  'ev_native.raw', {'EEG_1'; 'EREF'}, [3 0 130; 5 0 150]
  'ev_legacy.raw', {'ELE_1'}, [2 0 120]
  'ev_runfile.run', {'ELC_1'}, [15 20 30]
  'ev_atb.dat', {'ELEC_001'}, [2.5 0 0]
  'ev_bmdsys.dat', {'ELEC_001'}, [2.5 0 0]
  'ev_dm10.dat', {}, []
  'ft_mixed.raw', {}, []
  'ft_legacy.raw', {}, []
};
for k = 1:size(electrodes, 1)
  [file, labels, positions] = electrodes{k, :};
  hdr = megft_read_header([fx '/' file]);
  expect(isfield(hdr, 'elec') == ~isempty(labels), [file ': elec only with electrode positions']);
  if isempty(labels)
    continue;
  end
  e = hdr.elec;
  [~, where] = ismember(labels, hdr.label);
  expect(isequal(e.label, labels) && isequal(e.chantype, hdr.chantype(where)) && ...
         isequal(e.chanunit, hdr.chanunit(where)) && strcmp(e.unit, 'mm'), [file ': elec labels and units']);
  expect(isequal(e.elecpos, positions) && isequal(e.chanpos, positions), [file ': electrode positions']);
  expect(strcmp(e.type, 'eeg'), [file ': elec type']);
  if isfield(hdr, 'grad')
    expect(strcmp(hdr.grad.unit, e.unit), [file ': grad and elec in one unit']);
  end
end

expect_id(@() megft_read_header([fx '/missing.raw']), 'megft:FileNotFound');
expect_id(@() megft_read_header(fx), 'megft:FileNotFound');
expect_id(@() megft_read_header([fx '/notes.txt']), 'megft:UnknownFormat');
disp('megft_read_header in Octave: all checks passed');
