function v = sample_pattern(c, t)
  % SAMPLE_PATTERN  The value the fixture writer stores for channel C at
  % time point T.
  v = mod(c * 1009 + t * 7919, 65536) - 32768;
end
