#!/bin/sh
# Installs what is missing, builds, writes small sample recordings (among
# them build/sample/sample.raw, which the README's examples read) and shows
# it read in Octave (megmeta, megsamples and the FieldTrip readers), then by
# megdump from the command line.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
sample=$root/build/sample
mkdir -p "$sample/home"
"$root/build/tests/octave/make_octave_fixtures" "$sample" "$sample/home"
# sample.raw, which the README's examples read.
"$root/build/tests/readme/make_sample_recordings" "$sample" "$sample/home"
# The library's notes (the master-header search and such) go to a file.
notes=$sample/octave-notes.txt
HOME="$sample/home" octave-cli --norc --no-history --quiet --no-window-system \
    >"$sample/octave-summary.txt" 2>"$notes" <<EOF || { cat "$sample/octave-summary.txt" "$notes"; exit 1; }
addpath('$root/build/mex');
addpath('$root/toolbox');
file = '$sample/sample.raw';
a = megmeta(file);
printf('a = megmeta(''%s''):\n', file);
printf('  %s %s, %d channels at %g Hz, %d time points (%g s), %d trials, %d segments\n', ...
       a.stname, a.stver, a.nchan, a.smpfq, a.ntpdata, a.ntpdata / a.smpfq, a.nsmpl, a.no_segments);
kinds = {'electric', 'magnetic', 'electric ref', 'magnetic ref', 'auxiliary', 'parameter', 'digital', 'flag'};
printf('  %4s  %-8s %-13s %-5s %s\n', 'ch', 'label', 'type', 'unit', 'coils');
for c = 1:min(a.nchan, 8)
  d = a.ch(c);
  kind = kinds(logical(bitget(d.type, 1:8)));
  printf('  %4d  %-8s %-13s %-5s %d\n', c, d.label, strjoin(kind, '+'), d.unit, d.ncoils);
end
evalc('x = megsamples(1:4, 0, 5, file);');
printf('\nx = megsamples(1:4, 0, 5, file), channels 1 to 4 at time points 0 to 4:\n');
disp(x);
hdr = megft_read_header(file);
printf('hdr = megft_read_header(file): nChans %d, Fs %g, nSamples %d, nTrials %d\n', ...
       hdr.nChans, hdr.Fs, hdr.nSamples, hdr.nTrials);
printf('  label    %s\n  chantype %s\n  chanunit %s\n', strjoin(hdr.label', ' '), ...
       strjoin(hdr.chantype', ' '), strjoin(hdr.chanunit', ' '));
printf('  grad %d channels, %d coils; elec %d electrodes\n', numel(hdr.grad.label), ...
       size(hdr.grad.coilpos, 1), numel(hdr.elec.label));
event = megft_read_event(file, 'header', hdr);
[types, ~, which] = unique({event.type});
counts = num2cell(accumarray(which(:), 1))';
parts = cellfun(@(t, n) sprintf('%d %s', n, t), types, counts, 'UniformOutput', false);
printf('event = megft_read_event(file, ''header'', hdr): %d events (%s)\n', numel(event), strjoin(parts, ', '));
for e = event(strcmp({event.type}, 'trial'))'
  printf('  trial at sample %d, %d time points, offset %d, value %g\n', e.sample, e.duration, e.offset, e.value);
end
EOF
cat "$sample/octave-summary.txt"
echo "(the library's notes are in $notes)"
megdump=$root/build/tools/megdump
echo
HOME="$sample/home" "$megdump" "$sample/sample.raw" > "$sample/sample.json"
echo "megdump $sample/sample.raw > $sample/sample.json; some of its lines:"
grep -E '"(stname|stver|first_name|nchan|data_type|smpfq|ntpdata|nsmpl)"' "$sample/sample.json"
echo
echo "megdump --samples --time 1,100,132 1498 4 $sample/sample.raw:"
HOME="$sample/home" "$megdump" --samples --time 1,100,132 1498 4 "$sample/sample.raw"
