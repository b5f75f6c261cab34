% The plug-ins' help-only files on a path without the plug-ins, as on a
% host they were not built for: each raises megreader:NotBuilt naming the
% plug-in and the host's MEX extension, and the toolbox passes that on
% instead of blaming the file.
addpath(getenv('MEG_TOOLBOX'));
fx = getenv('MEG_FIXTURES');
f = [fx '/ft_mixed.raw'];
mexdir = fileparts(which('megmeta'));
bare = tempname();
mkdir(bare);
for name = {'megmeta', 'megsamples', 'megft_recording'}
  copyfile(fullfile(mexdir, [name{1} '.m']), bare);
end
rmpath(mexdir);
addpath(bare);
calls = {
  'megmeta', @() megmeta(f)
  'megsamples', @() megsamples(1, 0, 3, f)
  'megft_recording', @() megft_recording(f)
};
for k = 1:size(calls, 1)
  [name, call] = calls{k, :};
  expect(~isempty(strfind(help(name), 'megreader:NotBuilt')), [name ': help tells the error']);
  try
    call();
    raised = [];
  catch err
    raised = err;
  end
  expect(~isempty(raised), [name ': an error without the plug-in']);
  expect(strcmp(raised.identifier, 'megreader:NotBuilt'), [name ': ' raised.identifier]);
  expect(~isempty(strfind(raised.message, [name '.' mexext()])) && ...
         ~isempty(strfind(raised.message, 'cmake --install')), [name ': ' raised.message]);
end
expect_raised(@() megft_read_header(f), 'megreader:NotBuilt');
expect_raised(@() megft_read_data(f), 'megreader:NotBuilt');
expect_raised(@() megft_read_event(f), 'megreader:NotBuilt');
rmpath(bare);
addpath(mexdir);
confirm_recursive_rmdir(false);
rmdir(bare, 's');
expect(strcmp(megft_read_header(f).label{1}, 'MAG_1'), 'with the plug-ins again');
disp('help-only files without the plug-ins in Octave: all checks passed');
