% megmeta in octave-cli on the recordings of make_octave_fixtures.
fx = getenv('MEG_FIXTURES');

usage = sprintf(['\nmegmeta v2.0\n\nReader of biomagnetic data header.\n\nUsage:\n\n' ...
                 'megmeta( [path +]file name  )\n\n\nExample:\n\n' ...
                 'a = megmeta(''e:/raw/sbjt01/sbjt0101.raw'')\n\n\n' ...
                 'Result is a struct with header fields.\n\n\n\n']);
printed = evalc('try, megmeta(), catch, end');
expect(strcmp(printed, usage), 'usage text of megmeta()');
expect_error('megmeta', 'megmeta()', 'One input required.');
printed = evalc('try, [a, b] = megmeta(''x''), catch, end');
expect(strcmp(printed, usage), 'usage text of two outputs');
expect_error('megmeta', '[a, b] = megmeta(''x'')', 'Too many output arguments');
expect_error('megmeta', ['megmeta(''' fx '/missing.raw'')'], 'File not found.');
expect_error('megmeta', ['megmeta(''' fx ''')'], 'File not found.');
expect_error('megmeta', ['megmeta(''' fx '/' repmat('a', 1, 300) ''')'], 'File not found.');

names = {'stname', 'stver', 'stendian', 'first_name', 'last_name', 'id', 'notes', 'sub_info', ...
         'time', 'date', 'nchan', 'nelech', 'nelerefch', 'nmagch', 'nmagrefch', 'nauxch', ...
         'nparamch', 'ndigitch', 'nflagch', 'data_type', 'smpfq', 'hw_low_fr', 'hw_hig_fr', ...
         'hw_comb', 'sw_hig_tc', 'compensation', 'ntpdata', 'no_segments', 'sgmt', 'nsmpl', ...
         'smpl', 'nrefchan', 'ref_ch', 'ntpref', 'raw_header_type', 'header_type', 'conf_file', ...
         'header_size', 'start_reference', 'start_data', 'rawfile', 'multiplexed_data', 'isns', ...
         'ch', 'r_center', 'u_center', 'th_center', 'fi_center', 'rotation_angle', 'cosdir', ...
         'irefsys', 'num_markers', 'i_coil', 'marker', 'best_chi', 'cup_vertex_center', ...
         'cup_fi_center', 'cup_rotation_angle', 'dist_a1_a2', 'dist_inion_nasion', 'max_circ', ...
         'nasion_vertex_inion', 'security', 'ave_alignement', 'itri', 'ntpch', 'ntppre', ...
         'navrg', 'nover', 'nave_filt', 'ave_filt', 'stdev', 'bas_start', 'bas_end', ...
         'source_files', 'ichtpl', 'ntptpl', 'ifitpl', 'corlim', 'tpl_filt', 'dummy'}';

for file = {'native.raw', 'swapped.raw'}
  a = megmeta([fx '/' file{1}]);
  expect(isequal(fieldnames(a), names), 'field order');
  expect(strcmp(a.stname, 'SQ_BIOMAG') && strcmp(a.stver, '2.0'), 'stamp');
  expect(strcmp(a.first_name, 'Ada') && strcmp(a.sub_info.sex, 'F'), 'texts');
  expect(a.nchan == 3 && a.smpfq == 1000 && a.ntpdata == 4000, 'numbers');
  expect(isequal(size(a.ch), [640 1]) && isempty(a.ch(4).label), 'channel array');
  expect(strcmp(a.ch(3).label, 'C3') && strcmp(a.ch(1).unit, 'T'), 'channel texts');
  expect(isequal(a.ch(1).pos(1).r_s.comp, [1.5; -2.5; 3.25]), 'coil position');
  expect(isequal(size(a.ch(640).pos), [10 1]) && isequal(size(a.ch(2).wgt), [10 1]), 'coil shapes');
  expect(a.ch(2).wgt(2) == -1 && a.ch(2).ncoils == 2, 'weights');
  expect(isequal(a.cosdir(2).comp, [21; 22; 23]), 'cosdir row 2');
  expect(isequal(size(a.cosdir), [3 1]) && isequal(size(a.smpl), [4096 1]), 'struct shapes');
  expect(a.smpl(2).ntptot == 2000 && a.nsmpl == 2, 'trials');
  expect(isequal(size(a.sgmt), [5 1]) && isequal(size(a.marker), [64 1]), 'sgmt and marker');
  expect(isequal(size(a.ave_filt(15).param), [5 1]) && isequal(size(a.ref_ch), [640 1]), 'filters');
  expect(isequal(size(a.i_coil), [64 1]) && isequal(size(a.source_files), [32 1]), 'columns');
  expect(isequal(size(a.dummy), [64 1]) && isequal(size(a.marker(1).u_s.comp), [3 1]), 'dummy');
end

b = megmeta([fx '/legacy.raw']);
expect(strcmp(b.stendian, 'LE') && b.start_data == 170200, 'legacy layout');
expect(b.raw_header_type == 31 && b.header_type == 31 && strcmp(b.first_name, 'Bob'), 'legacy codes');

z = megmeta([fx '/notes.txt']);
expect(isempty(z.stname) && z.nchan == 0 && isempty(z.sub_info.sex), 'unrecognised file');
expect(isequal(size(z.ch), [640 1]), 'unrecognised shapes');
% Every error by its identifier and text.
errors = {
  'megmeta()', 'megreader:NotEnoughInputs', 'One input required.'
  '[a, b] = megmeta(''x'')', 'megreader:TooManyOutputs', 'Too many output arguments'
  ['megmeta(''' fx '/missing.raw'')'], 'megreader:FileNotFound', 'File not found.'
};
for k = 1:size(errors, 1)
  expect_raised(errors{k, 1}, errors{k, 2}, ['megmeta: ' errors{k, 3}]);
end
disp('megmeta in Octave: all checks passed');
