#!/bin/sh
# Installs what is missing, builds, writes a small sample recording and shows
# megmeta reading it in Octave, then megdump reading it from the command line.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
sample=$root/build/sample
mkdir -p "$sample/home"
"$root/build/tests/octave/make_octave_fixtures" "$sample" "$sample/home"
HOME="$sample/home" octave-cli --norc --no-history --quiet --no-window-system --eval "
  addpath('$root/build/mex');
  a = megmeta('$sample/native.raw');
  printf('%s %s: %d channels at %g Hz, first %s, ch(1).pos(1).r_s.comp = [%s]\n', ...
         a.stname, a.stver, a.nchan, a.smpfq, a.ch(1).label, num2str(a.ch(1).pos(1).r_s.comp'));
  a"
megdump=$root/build/tools/megdump
echo
HOME="$sample/home" "$megdump" "$sample/native.raw" > "$sample/native.json"
echo "megdump $sample/native.raw > $sample/native.json; some of its lines:"
grep -E '"(stname|stver|first_name|sex|nchan|data_type|smpfq|ntpdata|nsmpl|label|unit)"' "$sample/native.json"
echo
echo "megdump --samples 1-4 0 5 $sample/samples.raw:"
HOME="$sample/home" "$megdump" --samples 1-4 0 5 "$sample/samples.raw"
