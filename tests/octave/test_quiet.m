% megreader_quiet: while it is on, the plug-ins and the FieldTrip readers
% write nothing, neither on the console nor on the process's standard
% streams (the library's notes and warnings), and errors still raise; off
% again, everything is back. The calls run in an octave-cli of their own,
% whose standard output and error are files.
fx = getenv('MEG_FIXTURES');
mexdir = fileparts(which('megmeta'));
toolbox = getenv('MEG_TOOLBOX');
addpath(toolbox);
octave = fullfile(OCTAVE_HOME(), 'bin', 'octave-cli');
work = tempname();
mkdir(work);
confirm_recursive_rmdir(false);
cleanup = onCleanup(@() rmdir(work, 's'));

calls = {
  ['megmeta(''' fx '/ev_native.raw'');']
  ['megsamples(1:2, 0, 10, ''' fx '/ev_native.raw'');']
  'try, megmeta(); catch, end'
  'try, megsamples(1); catch, end'
  ['h = megft_read_header(''' fx '/ft_truncated.raw''); megft_read_data(''' fx '/ft_truncated.raw'', h);']
  ['megft_read_event(''' fx '/ev_native.raw'');']
  ['megft_read_event(''' fx '/ev_long.raw'');']
};
% What the same calls print when not quiet: each kind of line once.
loud = {'INIDIR-INIT', 'env_path_root', 'megmeta v2.0', 'megsamples v2.1.W64RN', 'WARNING'};

for quiet = [true false]
  script = fullfile(work, 'calls.m');
  f = fopen(script, 'w');
  fprintf(f, 'addpath(''%s'', ''%s'');\nwas = megreader_quiet(%d);\n', mexdir, toolbox, quiet);
  fprintf(f, 'if was, error(''quiet before it was set''); end\n');
  fprintf(f, '%s\n', calls{:});
  fclose(f);
  out = fullfile(work, 'out.txt');
  err = fullfile(work, 'err.txt');
  status = system(sprintf('"%s" --norc --no-history --quiet --no-window-system "%s" >"%s" 2>"%s"', ...
                          octave, script, out, err));
  printed = [fileread(out) fileread(err)];
  expect(status == 0, sprintf('the calls ran (quiet %d): %s', quiet, printed));
  if quiet
    expect(isempty(printed), sprintf('nothing printed while quiet, found: %s', printed));
  else
    for k = 1:numel(loud)
      expect(~isempty(strfind(printed, loud{k})), sprintf('%s printed when not quiet', loud{k}));
    end
  end
end

% In this session: the previous setting comes back, errors still raise,
% and false brings the console lines back.
rec = [fx '/samples.raw'];
expect(megreader_quiet() == false, 'off by default');
expect(megreader_quiet(true) == false, 'gives the previous setting');
expect(megreader_quiet(true) == true, 'gives the previous setting when on');
expect(isempty(evalc(['megsamples(1, 0, 10, ''' rec ''');'])), 'megsamples quiet');
expect_id(@() megmeta(), 'megreader:NotEnoughInputs');
expect_id(@() megsamples(1, 0, 10, [fx '/missing.raw']), 'megreader:ReadFailed');
expect_id(@() megft_read_header([fx '/missing.raw']), 'megft:FileNotFound');
expect(megreader_quiet(false) == true, 'gives the previous setting when turned off');
expect(~isempty(strfind(evalc(['megsamples(1, 0, 10, ''' rec ''');']), 'INIDIR-INIT')), 'console lines back');
expect_id(@() megreader_quiet('yes'), 'megreader:InvalidArgument');
