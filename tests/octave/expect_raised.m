function expect_raised(call, id, message)
  % EXPECT_RAISED  Fails unless CALL raises an error with identifier ID and,
  % when MESSAGE is given, that text. CALL is a function handle, or a text
  % evaluated in the caller's workspace with its console output captured.
  % Octave puts a plug-in's name before the text it raised: MESSAGE holds it.
  if nargin < 3
    message = [];
  end
  if ischar(call)
    what = call;
  else
    what = func2str(call);
  end
  try
    if ischar(call)
      evalin('caller', ['evalc(''' strrep(call, '''', '''''') ''');']);
    else
      call();
    end
  catch err
    if ~strcmp(err.identifier, id) || (ischar(message) && ~strcmp(err.message, message))
      error('%s raised %s "%s", expected %s "%s"', what, err.identifier, err.message, id, char(message));
    end
    return;
  end
  error('%s raised no error, expected %s', what, id);
end
