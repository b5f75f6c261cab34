% A string scalar names a file wherever a char row does, in the plug-ins and
% the toolbox; Octave has no string class, so a stand-in of that name shows
% what MATLAB's double-quoted text does.
addpath([fileparts(mfilename('fullpath')) '/strings']);
addpath(getenv('MEG_TOOLBOX'));
fx = getenv('MEG_FIXTURES');
f = [fx '/ft_mixed.raw'];
s = string(f);
expect(strcmp(class(s), 'string'), 'the stand-in is of class string');

% (A whole isequal of megmeta's struct takes seconds in Octave.)
a = megmeta(s);
b = megmeta(f);
expect(a.nchan == b.nchan && isequal(a.ch(1:a.nchan), b.ch(1:b.nchan)), 'megmeta of a string scalar');
[~, a] = evalc('megsamples([1 3], 10, 5, s)');
[~, b] = evalc('megsamples([1 3], 10, 5, f)');
expect(isequal(a, b), 'megsamples of a string scalar');
expect_raised('megmeta(string([fx ''/missing.raw'']))', 'megreader:FileNotFound', 'megmeta: File not found.');

hdr = megft_read_header(s);
other = megft_read_header(f);
expect(isequal(rmfield(hdr, 'orig'), rmfield(other, 'orig')), 'megft_read_header of a string scalar');
expect(isequal(megft_read_data(s, hdr, 1, 10, 1:3), megft_read_data(f, hdr, 1, 10, 1:3)), ...
       'megft_read_data of a string scalar');
expect(isequal(megft_read_data(f, string('header'), hdr, string('endsample'), 4), ...
               megft_read_data(f, hdr, 1, 4)), 'option names as string scalars');
e = [fx '/ev_native.raw'];
expect(isequal(megft_read_event(string(e), 'detectflank', string('down')), ...
               megft_read_event(e, 'detectflank', 'down')), 'megft_read_event of string scalars');
expect_raised(@() megft_read_header(string([fx '/missing.raw'])), 'megft:FileNotFound');
disp('string scalars in Octave: all checks passed');
