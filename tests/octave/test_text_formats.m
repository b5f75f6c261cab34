% megmeta and megsamples in octave-cli on the example recordings of the
% three text header formats: slot s at time t stores 100 s + t (negated for
% the electric slot), scaled by the channel's factor.
fx = getenv('MEG_FIXTURES');
cases = {
  'runfile.rec', {'MAG_1', 'ELC_1', 'TRIGGER'}, [2 1 32], [0.5 -4 1];
  'atb.rec', {'MAG_001', 'MAG_002', 'ELEC_001', 'ID_UPPER', 'FLG_002'}, [2 2 1 64 128], [0.5 2 -4 1 1];
  'bmdsys.rec', {'MAG_001', 'MAG_002', 'ELEC_001', 'FLG_002', 'FLG_002'}, [2 2 1 64 128], [0.5 2 -4 1 1];
};
for k = 1:rows(cases)
  [file, labels, types, factors] = cases{k, :};
  n = numel(labels);
  [~, a] = evalc(['megmeta(''' fx '/' file ''')']);
  expect(a.nchan == n && a.smpfq == 1000 && a.ntpdata == 20, [file ': counts']);
  expect(isequal({a.ch(1:n).label}, labels), [file ': labels']);
  expect(isequal([a.ch(1:n).type], types), [file ': types']);
  expect(isequal(size(a.ch), [640 1]) && isempty(a.ch(n + 1).label), [file ': channel array']);

  [~, x] = evalc(['megsamples(1:' num2str(n) ', 0, 20, ''' fx '/' file ''')']);
  [s, t] = ndgrid(1:n, 0:19);
  stored = single(100 * s + t);
  f = repmat(factors(:), 1, 20);
  expected = sign(f) .* double(stored .* single(abs(f)));
  expect(isequal(size(x), [n 20]) && isequal(x, expected), [file ': samples']);
end
disp('text formats in Octave: all checks passed');
