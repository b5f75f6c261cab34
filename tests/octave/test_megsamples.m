% megsamples in octave-cli on the recordings of make_octave_fixtures.
fx = getenv('MEG_FIXTURES');
home = getenv('HOME');
rec = [fx '/samples.raw'];

usage = sprintf(['\nmegsamples v2.1.W64RN\nReader of biomagnetic data.\nUsage: ' ...
                 'megsamples( channel list , offset , number of points , [path +]file name  )\n' ...
                 'Example:\na = megsamples([1 2 3],0,1000,''e:/raw/sbjt01/sbjt0101.raw'')\n' ...
                 'Result is a matrix with dimension of (number of channel)x(number of points).\n\n']);
printed = evalc('try, megsamples(1, 0, 10), catch, end');
expect(strcmp(printed, usage), 'usage text');
expect_error('megsamples', 'megsamples(1, 0, 10)', 'ERROR: Four input required.');
expect_error('megsamples', ['[a, b] = megsamples(1, 0, 10, ''' rec ''')'], 'ERROR: Too many output arguments');
expect_error('megsamples', ['megsamples(1, 0, 10, ''' fx '/missing.raw'')'], 'Error in reading data.');

[printed, a] = evalc(['megsamples([1 2 3], 0, 1000, ''' rec ''')']);
expect(isequal(size(a), [3 1000]) && strcmp(class(a), 'double'), 'shape of 3 x 1000');
[c, t] = ndgrid(1:3, 0:999);
expect(isequal(a, sample_pattern(c, t)), 'values of 3 x 1000');
expect(strcmp(printed, sprintf('INIDIR-INIT\n\n%s\nINIDIR-END\n', home)), 'home folder lines');

b = megsamples([2.9; 4], 10.7, 5, rec);
expect(isequal(b, megsamples([2 4], 10, 5, rec)), 'row and column lists, cut arguments');
expect(isequal(b(2, :), sample_pattern(4, 10:14)), 'values at an offset');

w = megsamples(1, 0, 1500, rec);
expect(isequal(w(1:1200), sample_pattern(1, 0:1199)) && all(w(1201:end) == 0), 'zeros beyond the end');

setenv('HOME', [home '/nowhere']);
printed = evalc(['r = megsamples(1, 0, 10, ''' rec ''');'], 'caught = true;');
expect(~isempty(strfind(printed, 'ERROR: configuration file not found.')), 'no configuration message');
setenv('HOME', home);
% Every error by its identifier and text; a channel outside 1 to nchan is
% one, named, while points past the end stay zero.
missing = [fx '/missing.raw'];
errors = {
  'megsamples(1, 0, 10)', 'megreader:NotEnoughInputs', 'ERROR: Four input required.'
  '[a, b] = megsamples(1, 0, 10, rec)', 'megreader:TooManyOutputs', 'ERROR: Too many output arguments'
  'megsamples({1}, 0, 10, rec)', 'megreader:InvalidArgument', ...
      'ERROR: The channel list must be real numeric or logical, not cell.'
  'megsamples(1:640, 0, 1e20, rec)', 'megreader:OutOfMemory', ...
      'ERROR: Not enough memory for the samples asked for.'
  'megsamples(ones(1, 641), 0, 10, rec)', 'megreader:TooManyChannels', ...
      'ERROR: 641 channels requested, at most 640 are read in one call.'
  'megsamples([1 0 2], 0, 5, rec)', 'megreader:InvalidChannel', 'ERROR: Channel 0 outside 1 to nchan (4).'
  'megsamples([1 2 5], 0, 5, rec)', 'megreader:InvalidChannel', 'ERROR: Channel 5 outside 1 to nchan (4).'
  'megsamples(-1, 0, 0, rec)', 'megreader:InvalidChannel', 'ERROR: Channel -1 outside 1 to nchan (4).'
  'megsamples(1, 0, 10, missing)', 'megreader:ReadFailed', 'Error in reading data.'
};
for k = 1:size(errors, 1)
  expect_raised(errors{k, 1}, errors{k, 2}, ['megsamples: ' errors{k, 3}]);
end
[~, x] = evalc('megsamples([4 1], 1198, 5, rec)');
expect(isequal(size(x), [2 5]), 'valid channels past the end');

disp('megsamples in Octave: all checks passed');
