% The plug-ins in octave-cli against their floors, on the recording named by
% MEG_BENCH_FILE (run by bench/octave_bench.sh, which writes it and builds
% the bare plug-ins). Each request is measured MEG_BENCH_REPS times, the
% plug-in and its floor one after the other, and reported as the fastest
% and the median time and their ratios, with the peak memory of one call.
1;

function kib = status_kib(name)
  text = fileread('/proc/self/status');
  kib = str2double(regexp(text, [name ':\s*(\d+)'], 'tokens', 'once'){1});
end

% Seconds and peak memory (MiB above the resident size before the call, the
% result included while it is held) of one evaluation of `code` in the
% caller's workspace, with its printing captured.
function [seconds, peak_mib] = measure(code)
  fid = fopen('/proc/self/clear_refs', 'w');
  if fid >= 0
    fprintf(fid, '5');
    fclose(fid);
  end
  before = status_kib('VmRSS');
  tic;
  evalin('caller', ['evalc(''' strrep(code, '''', '''''') ''');']);
  seconds = toc;
  peak_mib = (status_kib('VmHWM') - before) / 1024;
  evalin('caller', 'clear bench_result');
end

% Seconds to read `bytes` bytes of `file` with cat (or dd for a part), less
% what starting a command costs.
function seconds = read_floor(file, bytes, whole)
  if whole
    command = sprintf('cat ''%s'' > /dev/null', file);
  else
    command = sprintf('dd if=''%s'' of=/dev/null bs=1M count=%d iflag=count_bytes 2>/dev/null', ...
                      file, bytes);
  end
  tic; system('cat /dev/null'); spawn = toc;
  tic; system(command); seconds = max(toc - spawn, 0);
end

function line = row(name, t, f, peak, floor_peak, result_mib)
  line = sprintf('| %s | %.3f / %.3f | %.3f / %.3f | %.2fx / %.2fx | %.0f | %.0f | %.0f |', ...
                 name, min(t), median(t), min(f), median(f), min(t) / min(f), ...
                 median(t) / median(f), max(peak), max(floor_peak), result_mib);
end

file = getenv('MEG_BENCH_FILE');
reps = str2double(getenv('MEG_BENCH_REPS'));
if isnan(reps) || reps < 1
  reps = 5;
end
more off;
hdr = megmeta(file);
nchan = hdr.nchan;
ntp = hdr.ntpdata;
start = hdr.start_data;
file_bytes = start + 2 * nchan * ntp;
part_points = floor(256 * 2^20 / (2 * nchan));
fs = round(hdr.smpfq);
printf('recording %s: %d channels x %d time points (%.0f MiB), %d Hz; %d repetitions\n', ...
       file, nchan, ntp, file_bytes / 2^20, fs, reps);

% Requests: the plug-in call, the bytes it reads, and the floor's matrix.
requests = {
  '3 channels, whole recording', 'bench_result = megsamples([1 2 3], 0, ntp, file);', ...
      file_bytes, true, 3, ntp;
  sprintf('all %d channels, first 256 MiB', nchan), ...
      'bench_result = megsamples(1:nchan, 0, part_points, file);', ...
      start + 2 * nchan * part_points, false, nchan, part_points;
};

printf('\n| request | plug-in s (fastest / median) | floor s | ratio (fastest / median) | peak MiB | floor peak MiB | result MiB |\n');
printf('|---|---|---|---|---|---|---|\n');
for q = 1:rows(requests)
  [name, code, bytes, whole, m, n] = requests{q, :};
  t = zeros(reps, 1); f = t; peak = t; floor_peak = t;
  measure(code);  % once before, so that every measured call finds the same caches
  for r = 1:reps
    cat_s = read_floor(file, bytes, whole);
    [bare_s, floor_peak(r)] = measure(sprintf('bench_result = bare_matrix(%d, %d);', m, n));
    f(r) = cat_s + bare_s;
    [t(r), peak(r)] = measure(code);
  end
  disp(row(name, t, f, peak, floor_peak, m * n * 8 / 2^20));
end

% megmeta against the same struct built from a record in memory.
t = zeros(reps, 1); f = t; peak = t; floor_peak = t;
measure('bench_result = megmeta(file);');
for r = 1:reps
  [f(r), floor_peak(r)] = measure('bench_result = bare_struct();');
  [t(r), peak(r)] = measure('bench_result = megmeta(file);');
end
disp(row('megmeta', t, f, peak, floor_peak, 0));

% megft_read_data of a 1 s trial of all channels against megsamples of the
% same span.
ft_hdr = megft_read_header(file);
first = 100 * fs + 1;
t = zeros(reps, 1); f = t; peak = t; floor_peak = t;
ft_code = 'bench_result = megft_read_data(file, ft_hdr, first, first + fs - 1, 1:nchan);';
ms_code = 'bench_result = megsamples(1:nchan, first - 1, fs, file);';
measure(ft_code);
for r = 1:reps
  [f(r), floor_peak(r)] = measure(ms_code);
  [t(r), peak(r)] = measure(ft_code);
end
disp(row(sprintf('megft_read_data, 1 s of %d channels (floor: megsamples)', nchan), t, f, peak, ...
         floor_peak, nchan * fs * 8 / 2^20));
printf('\nmegft_read_data %.3f / %.3f ms, megsamples %.3f / %.3f ms (fastest / median)\n', ...
       1e3 * min(t), 1e3 * median(t), 1e3 * min(f), 1e3 * median(f));
