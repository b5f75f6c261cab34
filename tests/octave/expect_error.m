function expect_error(plugin, call, expected)
  % EXPECT_ERROR  Fails unless evaluating CALL raises EXPECTED. Octave puts
  % the plug-in's name before the text the plug-in raised.
  try
    evalc(call);
  catch
  end
  actual = lasterr();
  want = [plugin ': ' expected];
  if ~strcmp(actual, want)
    error('%s raised "%s", expected "%s"', call, actual, want);
  end
end
