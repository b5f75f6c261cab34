function expect_error(plugin, call, expected)
  % EXPECT_ERROR  Fails unless evaluating CALL raises EXPECTED. Octave puts
  % the plug-in's name before the text the plug-in raised. The error is the
  % one this call raised (caught here), never an older one: a call that
  % raises nothing fails.
  want = [plugin ': ' expected];
  try
    evalc(call);
  catch err
    if ~strcmp(err.message, want)
      error('%s raised "%s", expected "%s"', call, err.message, want);
    end
    return;
  end
  error('%s raised no error, expected "%s"', call, want);
end
