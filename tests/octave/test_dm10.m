% megmeta and megsamples in octave-cli on the example DM1.0 recording of
% make_octave_fixtures, with the calibration folder named in browser.ini.
fx = getenv('MEG_FIXTURES');
home = getenv('HOME');
rec = [fx '/dm10.dat'];
labels = {'MAG_1', 'MAG_2', 'REF_3', 'EEG_4', 'AUX_5', 'TRIG_6'};
types = [2 2 8 1 16 64];
units = {'fT', 'fT', 'fT', 'uV', 'mV', 'bit'};
calib = [100 0.5 1 1 1 1];
ncoils = [1 2 2 1 1 1];

[~, a] = evalc(['megmeta(''' rec ''')']);
expect(strcmp(a.stname, 'SQ_BIOMAG') && strcmp(a.stver, '2.0'), 'stamped');
expect(a.header_type == 41 && a.raw_header_type == 41 && a.isns == 36, 'format and sensor codes');
expect(a.nchan == 6 && a.ntpdata == 50 && a.smpfq == 1000 && a.data_type == 0, 'counts and layout');
expect(a.nmagch == 2 && a.nmagrefch == 1 && a.nelech == 1 && a.nauxch == 1 && a.nparamch == 1, ...
       'counts of each kind');
expect(strcmp(a.first_name, 'Ada') && strcmp(a.date, '15/03/2008'), 'names and date');
expect(isequal({a.ch(1:6).label}, labels) && isequal([a.ch(1:6).type], types) && ...
       isequal({a.ch(1:6).unit}, units), 'labels, types and units');
expect(isequal([a.ch(1:6).calib], calib) && all([a.ch(1:6).amvbit] == 0.125), 'calibration');
expect(isequal([a.ch(1:6).ncoils], ncoils), 'coils per channel');

% Channel 1 of the 28-channel layout: a magnetometer at a fixed place;
% channel 2 an inner gradiometer whose second coil lies 79.6 mm outward.
expect(isequal(a.ch(1).pos(1).r_s.comp, double(single([31.935873; -55.31456; -14.931688]))) && ...
       isequal(a.ch(1).pos(1).u_s.comp, double(single([0.2348226; -0.4067247; 0.88285524]))), ...
       'magnetometer of channel 1');
g = a.ch(2);
expect(isequal(g.wgt(1:2), [1; -1]) && isequal(g.pos(1).u_s.comp, g.pos(2).u_s.comp), 'gradiometer');
step = single(g.pos(2).r_s.comp) - single(g.pos(1).r_s.comp);
expect(max(abs(double(step) - 79.6 * g.pos(1).u_s.comp)) < 1e-4, 'gradiometer baseline');
expect(isequal(a.ch(4).pos(1).r_s.comp, [0; 0; 0]) && isequal(a.ch(4).pos(1).u_s.comp, [1; 0; 0]), ...
       'unit coil of an electric channel');

% Samples: stored most significant byte first, scaled by amvbit / calib
% (digital channels unscaled).
[~, x] = evalc(['megsamples(1:6, 0, 50, ''' rec ''')']);
[c, t] = ndgrid(1:6, 0:49);
factor = single(0.125) ./ single(calib(:));
factor(6) = 1;
expected = double(single(sample_pattern(c, t)) .* repmat(factor, 1, 50));
expect(isequal(size(x), [6 50]) && isequal(x, expected), 'samples');
[~, y] = evalc(['megsamples([6 1], 45, 5, ''' rec ''')']);
expect(isequal(y, expected([6 1], 46:50)), 'the last time points');

% Without browser.ini the magnetic channels get no coils.
setenv('HOME', [home '/nowhere']);
[printed, b] = evalc(['megmeta(''' rec ''')']);
setenv('HOME', home);
expect(isequal([b.ch(1:6).ncoils], [0 0 0 1 1 1]), 'no coils without configuration');
disp('DM1.0 in Octave: all checks passed');
