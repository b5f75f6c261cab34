% megreader_config on a fresh account: it writes HOME/browser.ini (its
% folder made when absent) through the library's INI editor, keeps the
% keys it is not given and every other line, refuses unknown keys, and
% with no arguments shows the file; megsamples then finds it.
fx = getenv('MEG_FIXTURES');
toolbox = getenv('MEG_TOOLBOX');
addpath(toolbox);
home = getenv('HOME');
rec = [fx '/samples.raw'];
fresh = [home '/fresh/account'];
setenv('HOME', fresh);
restore = onCleanup(@() setenv('HOME', home));
file = [fresh '/browser.ini'];

shown = evalc('megreader_config');
expect(~isempty(strfind(shown, file)) && ~isempty(strfind(shown, 'not there yet')), 'shows where the file will be');
expect(exist(fresh, 'dir') == 0, 'showing makes no folder');
printed = evalc(['r = megsamples(1, 0, 10, ''' rec ''');'], '');
expect(exist('r', 'var') == 0 && ~isempty(strfind(printed, 'ERROR: configuration file not found.')), ...
       'megsamples without browser.ini returns nothing');

% Each case: the pairs given, then the whole file after it.
cases = {
  {'data_root', '/d/'},                     sprintf('[paths]\ndata_root=/d/\n')
  {'raw_data', "/r/", 'cal_data', '/c/'},   sprintf('[paths]\ncal_data=/c/\nraw_data=/r/\ndata_root=/d/\n')
  {'data_root', '/e/'},                     sprintf('[paths]\ncal_data=/c/\nraw_data=/r/\ndata_root=/e/\n')
};
for k = 1:rows(cases)
  expect(strcmp(megreader_config(cases{k, 1}{:}), file), 'gives the path of the file');
  expect(strcmp(fileread(file), cases{k, 2}), sprintf('file after case %d: %s', k, fileread(file)));
end
shown = evalc('megreader_config');
expect(strcmp(shown, sprintf('%s\n%s', file, cases{end, 2})), 'shows the path and what the file holds');
x = megsamples(1:2, 0, 10, rec);
expect(isequal(size(x), [2 10]), 'megsamples reads once the file is there');

% Lines of other sections and comments stay.
f = fopen(file, 'w');
fprintf(f, '# site\n[paths]\ndata_root = /old/  # a comment\n[other]\nkey=1\n');
fclose(f);
megreader_config('cal_data', '/cal/');
expect(strcmp(fileread(file), sprintf('# site\n[paths]\ncal_data=/cal/\ndata_root = /old/  # a comment\n[other]\nkey=1\n')), ...
       'other lines kept');

before = fileread(file);
expect_id(@() megreader_config('data_dir', '/x/'), 'megreader:UnknownKey');
expect_id(@() megreader_config(3, '/x/'), 'megreader:UnknownKey');
expect_id(@() megreader_config('data_root'), 'megreader:InvalidArgument');
expect_id(@() megreader_config('data_root', 7), 'megreader:InvalidArgument');
expect_id(@() megreader_config('data_root', 'a#b'), 'megreader:InvalidArgument');
expect_id(@() megreader_config('data_root', repmat('a', 1, 300)), 'megreader:InvalidArgument');
% A refused value after one that could be written: neither is saved.
expect_id(@() megreader_config('raw_data', '/new/', 'cal_data', 'a#b'), 'megreader:InvalidArgument');
expect(strcmp(fileread(file), before), 'a refused call leaves the file');
% A folder that cannot be made.
blocker = [home '/blocker'];
fclose(fopen(blocker, 'w'));
setenv('HOME', [blocker '/below']);
expect_id(@() megreader_config('data_root', '/x/'), 'megreader:ConfigNotSaved');
disp('megreader_config in Octave: all checks passed');
