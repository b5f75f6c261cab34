% megft_read_data in octave-cli on the recordings of make_octave_fixtures.
1;

function x = quiet_megsamples(chans, offset, npoints, f)
  evalc('x = megsamples(chans, offset, npoints, f);');
end

% The same doubles to the bit.
function same = same_bits(a, b)
  same = isequal(class(a), class(b), 'double') && isequal(size(a), size(b)) && ...
         isequal(typecast(a(:), 'uint64'), typecast(b(:), 'uint64'));
end

addpath(getenv('MEG_TOOLBOX'));
fx = getenv('MEG_FIXTURES');
home = getenv('HOME');

% file, the factor from the recording's unit to the unit of chanunit, per channel
cases = {
  'ft_mixed.raw', [1e-15 1e-15 1e-12 1e-15 1 1e-6 1e-3 1 1 1e-3 1 1 1e-6]
  'ft_blocks.raw', [1e-15 1e-15 1e-15]
  'ft_blocks_cut.raw', [1e-15 1e-15 1e-15]
  'ft_swapped.raw', [1e-6 1e-6 1 1]
  'ft_legacy.raw', [1e-15 1e-15 1e-6]
  'ft_truncated.raw', [1 1]
  'ft_runfile.run', [1e-15 1e-15 1e-6 1 1]
  'ft_atb.dat', [1e-15 1e-15 1e-12 1e-6 1 1]
  'ft_bmdsys.dat', [1e-15 1e-15 1e-12 1e-6 1 1]
  'dm10.dat', [1e-15 1e-15 1e-15 1e-6 1e-3 1]
};

for k = 1:size(cases, 1)
  [file, factor] = cases{k, :};
  f = [fx '/' file];
  hdr = megft_read_header(f);
  n = hdr.nChans;
  ns = hdr.nSamples;
  raw = quiet_megsamples(1:n, 0, ns, f);
  expect(any(raw(:) ~= 0), [file ': the fixture holds samples']);
  % The header's factors, applied as raw(i, t) * factor(i).
  expect(same_bits(hdr.megft_factor, factor(:)), [file ': unit factors in the header']);
  dat = megft_read_data(f, hdr, 1, ns, 1:n);
  expect(same_bits(dat, bsxfun(@times, raw, factor')), [file ': every channel in its unit']);
  expect(isequal(megft_read_data(f), dat) && isequal(megft_read_data(f, []), dat), [file ': defaults']);
  expect(same_bits(megft_read_data(f, rmfield(hdr, 'megft_factor'), 1, ns, 1:n), dat), ...
         [file ': a header without the factors']);
  expect(same_bits(megft_read_data(f, rmfield(hdr, 'orig'), 1, ns, 1:n), dat) && ...
         same_bits(megft_read_data(f, rmfield(hdr, {'orig', 'megft_factor'}), 1, ns, 1:n), dat), ...
         [file ': a header without the megmeta struct']);

  % A span, channels out of order and twice, and the last time point alone.
  chans = [n 1 n];
  b = max(1, ns - 40);
  part = megft_read_data(f, hdr, b, ns - 1, chans);
  expect(same_bits(part, bsxfun(@times, raw(chans, b:ns - 1), factor(chans)')), ...
         [file ': span of chosen channels']);
  expect(same_bits(megft_read_data(f, hdr, b, ns, n:-1:1), dat(n:-1:1, b:ns)), [file ': channels in reverse']);
  expect(same_bits(megft_read_data(f, 'header', hdr, 'begsample', b, 'endsample', ns - 1, 'chanindx', chans), ...
                   part), [file ': the key-value form']);
  expect(isequal(megft_read_data(f, hdr, ns, ns, 1), dat(1, ns)), [file ': last time point']);
  many = repmat(n:-1:1, 1, ceil(641 / n));
  expect(same_bits(megft_read_data(f, hdr, 1, 3, many), dat(many, 1:3)), [file ': more than 640 rows']);
  expect(same_bits(megft_read_data(f, hdr, int32(2), int8(5), int16([n 1])), dat([n 1], 2:5)), ...
         [file ': integer classes']);
  expect(isequal(size(megft_read_data(f, hdr, 1, 5, [])), [0 5]), [file ': no channels']);

  % Requests outside the recording: begsample, endsample, chanindx, error.
  bad = {
    0, 5, 1, 'megft:InvalidBegSample'
    ns + 1, ns + 1, 1, 'megft:InvalidBegSample'
    1.5, 5, 1, 'megft:InvalidBegSample'
    [1 2], 5, 1, 'megft:InvalidBegSample'
    NaN, 5, 1, 'megft:InvalidBegSample'
    5, 4, 1, 'megft:InvalidEndSample'
    1, ns + 1, 1, 'megft:InvalidEndSample'
    1, 2.5, 1, 'megft:InvalidEndSample'
    1, Inf, 1, 'megft:InvalidEndSample'
    1, 5, 0, 'megft:InvalidChanIndx'
    1, 5, [1 n + 1], 'megft:InvalidChanIndx'
    1, 5, 1.5, 'megft:InvalidChanIndx'
    1, 5, [false(1, n) true], 'megft:InvalidChanIndx'
    1, 5, ones(2, 2), 'megft:InvalidChanIndx'
    1, 5, {1}, 'megft:InvalidChanIndx'
    'a', 'b', 1, 'megft:InvalidBegSample'
    true, 5, 1, 'megft:InvalidBegSample'
  };
  for r = 1:size(bad, 1)
    [bs, es, ci, id] = bad{r, :};
    try
      megft_read_data(f, hdr, bs, es, ci);
      raised = '';
    catch err
      raised = err.identifier;
    end
    expect(strcmp(raised, id), sprintf('%s: request %d raises %s, not "%s"', file, r, id, raised));
  end
end

% The key-value form of ft_read_data, which takes the same requests; a
% logical chanindx is a mask in either form.
f = [fx '/ft_mixed.raw'];
hdr = megft_read_header(f);
n = hdr.nChans;
ns = hdr.nSamples;
mask = false(1, n);
mask([2 5]) = true;
whole = megft_read_data(f, hdr, 1, ns, 1:n);
forms = {
  {'header', hdr, 'begsample', 11, 'endsample', 20, 'chanindx', [1 3]}, whole([1 3], 11:20)
  {'Header', hdr, 'BEGSAMPLE', 11, 'endsample', 20, 'chanindx', [3 1 3]}, whole([3 1 3], 11:20)
  {'header', hdr}, whole
  {}, whole
  {'begsample', ns, 'endsample', Inf}, whole(:, ns)
  {'endsample', 5, 'chanindx', []}, whole(:, 1:5)
  {'header', hdr, 'chanindx', mask, 'endsample', 3}, whole([2 5], 1:3)
  {'header', hdr, 'begtrial', 1, 'endtrial', 1, 'chanindx', 2}, whole(2, :)
  {'header', hdr, 'checkboundary', false, 'begsample', 2, 'endsample', 2}, whole(:, 2)
};
for k = 1:size(forms, 1)
  [given, want] = forms{k, :};
  expect(same_bits(megft_read_data(f, given{:}), want), sprintf('key-value form %d', k));
end
expect(same_bits(megft_read_data(f, hdr, 1, 3, mask), whole([2 5], 1:3)), 'a mask in the positional form');
bad = {
  {'header', hdr, 'begsample'}, 'megft:InvalidOption'
  {'header', hdr, 'dataformat', 'megft_read_data'}, 'megft:InvalidOption'
  {'header', hdr, 7, 1}, 'megft:InvalidOption'
  {'header', hdr, 'begsample', 1, 'begtrial', 1}, 'megft:InvalidOption'
  {'header', hdr, 'checkboundary', 'yes'}, 'megft:InvalidOption'
  {'header', hdr, 'begtrial', 2}, 'megft:InvalidBegTrial'
  {'header', hdr, 'endtrial', 2}, 'megft:InvalidEndTrial'
  {'header', hdr, 'begsample', 0}, 'megft:InvalidBegSample'
  {'header', hdr, 'endsample', ns + 1}, 'megft:InvalidEndSample'
  {'header', hdr, 'chanindx', n + 1}, 'megft:InvalidChanIndx'
};
for k = 1:size(bad, 1)
  [given, id] = bad{k, :};
  expect_raised(@() megft_read_data(f, given{:}), id);
end
expect_raised(@() megft_read_data(f, hdr, 1, 2, 1, 'header'), 'megft:InvalidOption');

% Files cut short: the header promises 300 time points, the file holds 250;
% the last channel block holds 60 of 100.
expect_id(@() megft_read_data([fx '/ft_truncated.raw'], [], 1, 251, 1), 'megft:InvalidEndSample');
expect_id(@() megft_read_data([fx '/ft_blocks_cut.raw'], [], 1, 61, 3), 'megft:InvalidEndSample');
% A header without samples.
expect_id(@() megft_read_data([fx '/native.raw'], [], 1, 1, 1), 'megft:InvalidBegSample');

f = [fx '/ft_mixed.raw'];
hdr = megft_read_header(f);
rte = hdr;
rte.orig.data_type = 7;
expect_id(@() megft_read_data(f, rte, 1, 5, 1), 'megft:UnsupportedDataType');
% The codes read are the library's: in the header, or for a header without
% them from the plug-in.
expect(isequal(hdr.megft_storage_codes, (0:6)'), 'the library reads storage codes 0 to 6');
expect_id(@() megft_read_data(f, rmfield(rte, 'megft_storage_codes'), 1, 5, 1), 'megft:UnsupportedDataType');
expect(isequal(megft_read_data(f, rmfield(hdr, 'megft_storage_codes'), 1, 5, 1), megft_read_data(f, hdr, 1, 5, 1)), ...
       'a header without the storage codes reads');
other = hdr;
other.megft_storage_codes = setdiff(hdr.megft_storage_codes, hdr.orig.data_type);
expect_id(@() megft_read_data(f, other, 1, 5, 1), 'megft:UnsupportedDataType');
expect_id(@() megft_read_data([fx '/missing.raw'], hdr, 1, 5, 1), 'megft:ReadFailed');
% A fresh account without browser.ini reads the same samples.
with = megft_read_data(f, hdr, 1, hdr.nSamples);
setenv('HOME', [home '/nowhere']);
lastwarn('', '');
without = megft_read_data(f, megft_read_header(f), 1, hdr.nSamples);
[~, id] = lastwarn();
setenv('HOME', home);
expect(isequal(with, without) && isempty(id), 'the same samples, no warning, without browser.ini');
disp('megft_read_data in Octave: all checks passed');
