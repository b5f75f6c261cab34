% megsamples and megmeta in octave-cli given arguments of every class and
% shape: numbers of any numeric class are taken by value, a logical list
% selects the channels where it is true, anything else is refused with a
% message before it is read.
fx = getenv('MEG_FIXTURES');
rec = [fx '/samples.raw']; % 4 channels of 1200 points
last = 1200 - 3;           % where a span of 3 points past the end is moved back to

% The matrix of channels c over np points from time point first.
want = @(c, first, np) sample_pattern(reshape(double(c), [], 1), first + (0:np - 1));
% A channel outside the recording is refused, naming the first such.
outside = @(c) c(find(c(:) < 1 | c(:) > 4, 1));
refusal = @(c) sprintf('megsamples: ERROR: Channel %d outside 1 to nchan (4).', c);

classes = {'double', 'single', 'int8', 'uint8', 'int16', 'uint16', 'int32', 'uint32', ...
           'int64', 'uint64', 'logical'};

% Channel lists: every element, column by column, converted by value; a
% logical list is a mask.
shapes = {[], zeros(1, 0), zeros(0, 5), zeros(5, 0), 4, [1 2 3], [3; 1; 2], [1 3 2; 4 2 1]};
for k = 1:numel(classes)
  for s = 1:numel(shapes)
    list = feval(classes{k}, shapes{s});
    if islogical(list)
      asked = find(list(:));
    else
      asked = list(:);
    end
    if ~isempty(outside(asked))
      expect_raised('megsamples(list, 10, 3, rec)', 'megreader:InvalidChannel', refusal(outside(asked)));
      continue;
    end
    [~, got] = evalc('megsamples(list, 10, 3, rec)');
    expect(isequal(size(got), [numel(asked) 3]) && isequal(got, want(asked, 10, 3)), ...
           sprintf('%s list of %d x %d', classes{k}, size(list)));
  end
end
lists = {zeros(0, 1e7), []; 1:3, [1 2 3]; 1:0, []; 4:-1:3, [4 3]; find([0 1 1]), [2 3]; ...
         find([0 0]), []; cat(3, 1, 2), [1 2]; [2.9 1.1], [2 1]; single(3.5), 3; ...
         [1 NaN], [1 0]; Inf, intmax('int32'); -1e20, intmin('int32'); int64(-9e18), intmin('int32'); ...
         true(1, 2), [1 2]; [true; false], 1; [false true true], [2 3]; int8(200), 127; ...
         [1 0 2], [1 0 2]; [2 5 0], [2 5 0]; ones(1, 640), ones(1, 640)};
for k = 1:rows(lists)
  list = lists{k, 1};
  if ~isempty(outside(lists{k, 2}))
    expect_raised('megsamples(list, 5, 2, rec)', 'megreader:InvalidChannel', refusal(outside(lists{k, 2})));
    continue;
  end
  [~, got] = evalc('megsamples(list, 5, 2, rec)');
  expect(isequal(size(got), [numel(lists{k, 2}) 2]) && isequal(got, want(lists{k, 2}, 5, 2)), ...
         sprintf('list %d: %s', k, mat2str(lists{k, 2})));
end

% Offsets and numbers of points: the first element, cut towards zero and
% held within the int range (NaN is 0).
for k = 1:numel(classes)
  offset = feval(classes{k}, 10);
  [~, got] = evalc('megsamples(2, offset, 3, rec)');
  expect(isequal(got, want(2, double(offset), 3)), ['offset of class ' classes{k}]);
  np = feval(classes{k}, 3);
  [~, got] = evalc('megsamples([1 4], 7, np, rec)');
  expect(isequal(got, want([1 4], 7, double(np))), ['number of points of class ' classes{k}]);
end
offsets = {10.7, 10; -5, 0; NaN, 0; Inf, last; -Inf, 0; 1e20, last; -1e20, 0; 2^31, last; ...
           1190, 1190; [20 30; 40 50], 20; single(1e20), last; int64(2^62), last; ...
           -int64(2^62), 0; intmax('uint64'), last; true, 1};
for k = 1:rows(offsets)
  offset = offsets{k, 1};
  [~, got] = evalc('megsamples(2, offset, 3, rec)');
  expect(isequal(got, want(2, offsets{k, 2}, 3)), sprintf('offset %s', mat2str(offset)));
end
counts = {3.9, 3; 0, 0; -1, 0; NaN, 0; -Inf, 0; -1e20, 0; [3 5], 3; -int64(2^62), 0; false, 0};
for k = 1:rows(counts)
  np = counts{k, 1};
  [~, got] = evalc('megsamples([1 4], 7, np, rec)');
  expect(isequal(size(got), [2 counts{k, 2}]) && isequal(got, want([1 4], 7, counts{k, 2})), ...
         sprintf('number of points %s', mat2str(np)));
end

% Counts past the int range are held at its end: 640 channels of 2^31 - 1
% points are more than any machine holds. Without a channel the matrix
% holds nothing, however wide.
for np = {'1e20', 'Inf', '2^31 - 1', 'int64(2^62)'}
  expect_error('megsamples', sprintf('megsamples(1:640, 0, %s, ''%s'')', np{1}, rec), ...
               'ERROR: Not enough memory for the samples asked for.');
end
[~, got] = evalc('megsamples([], 0, 1e20, rec)');
expect(isequal(size(got), [0 2^31 - 1]), 'empty list of 1e20 points');
% More than 640 entries are refused whatever they hold.
expect_raised('megsamples(ones(1, 641), 0, 3, rec)', 'megreader:TooManyChannels', ...
              'megsamples: ERROR: 641 channels requested, at most 640 are read in one call.');

% What is not real numeric or logical is refused, whichever argument it is.
not_numbers = {'''12''', 'char'; '''''', 'char'; 'char(zeros(0, 5))', 'char'; ...
               '{1, 2}', 'cell'; '{}', 'cell'; 'struct(''a'', 1)', 'struct'; ...
               'struct([])', 'struct'; '@sin', 'function_handle'; ...
               'containers.Map()', 'containers.Map'; 'complex(1, 0)', 'complex double'; ...
               '[1+2i 3]', 'complex double'; 'single(2i)', 'complex single'; ...
               'sparse(1)', 'sparse double'; 'sparse([])', 'sparse double'; ...
               'sparse(true)', 'sparse logical'; 'speye(3)', 'sparse double'};
argument_names = {'channel list', 'offset', 'number of points'};
for p = 1:3
  for k = 1:rows(not_numbers)
    in = {'1', '0', '3'};
    in{p} = not_numbers{k, 1};
    expect_error('megsamples', sprintf('megsamples(%s, %s, %s, ''%s'')', in{:}, rec), ...
                 sprintf('ERROR: The %s must be real numeric or logical, not %s.', ...
                         argument_names{p}, not_numbers{k, 2}));
  end
end
empties = {'[]', 'zeros(1, 0)', 'int32([])', 'true(0, 5)', 'single(zeros(3, 0))', '1:0'};
for p = 2:3
  for k = 1:numel(empties)
    in = {'1', '0', '3'};
    in{p} = empties{k};
    expect_error('megsamples', sprintf('megsamples(%s, %s, %s, ''%s'')', in{:}, rec), ...
                 sprintf('ERROR: The %s must be a number, not empty.', argument_names{p}));
  end
end

% Only a char row holding no zero byte names a file, though most of these
% hold the recording's name.
q = ['''' rec ''''];
no_names = {['(' q ')'''], ['[' q '; ' q ']'], ['[' q ' char(0) ''x'']'], '''''', 'char(zeros(1, 0))', ...
            ['uint8(' q ')'], ['double(' q ')'], 'true', ['{' q '}'], ['struct(''name'', ' q ')'], ...
            '@sin', 'sparse(1)'};
for k = 1:numel(no_names)
  expect_raised(['megmeta(' no_names{k} ')'], 'megreader:FileNotFound', 'megmeta: File not found.');
  expect_raised(['megsamples(1, 0, 3, ' no_names{k} ')'], 'megreader:ReadFailed', ...
                'megsamples: Error in reading data.');
end
disp('megsamples and megmeta arguments in Octave: all checks passed');
