% megmeta and megsamples in octave-cli on what is no regular recording: a
% FIFO, a device, standard input when it is none, a folder, a file whose
% reads fail. Each is refused at once with the plug-in's text for a file it
% cannot open; none is waited on (ctest ends this script if one is).
fx = getenv('MEG_FIXTURES');

fifo = [fx '/fifo.raw'];
[err, msg] = mkfifo(fifo, 600);  % the digits of the octal mode
expect(err == 0, ['mkfifo: ' msg]);
names = {fifo, '/dev/null', fx};
[info, err] = stat('/dev/stdin');
if err == 0 && ~S_ISREG(info.mode)
  names{end + 1} = '/dev/stdin';
end
for name = names
  expect_error('megmeta', ['megmeta(''' name{1} ''')'], 'File not found.');
  expect_error('megsamples', ['megsamples([1 2], 0, 10, ''' name{1} ''')'], 'Error in reading data.');
  expect_error('megsamples', ['megsamples([1 2], 0, 0, ''' name{1} ''')'], 'Error in reading data.');
end

% Octave's own memory: a regular file whose first page is never mapped.
[info, err] = stat('/proc/self/mem');
if err == 0 && S_ISREG(info.mode)
  expect_error('megmeta', 'megmeta(''/proc/self/mem'')', 'File not found.');
  expect_error('megsamples', 'megsamples([1 2], 0, 10, ''/proc/self/mem'')', 'Error in reading data.');
end

% The recordings themselves still read.
a = megmeta([fx '/samples.raw']);
expect(a.nchan == 4 && a.ntpdata == 1200, 'a regular recording');
x = megsamples([1 2], 0, 10, [fx '/samples.raw']);
expect(isequal(size(x), [2 10]), 'its samples');
unlink(fifo);
