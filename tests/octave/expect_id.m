function expect_id(call, id)
  % EXPECT_ID  Fails the test script unless CALL raises an error with identifier ID.
  try
    call();
  catch err
    if ~strcmp(err.identifier, id)
      error('%s raised %s (%s), expected %s', func2str(call), err.identifier, err.message, id);
    end
    return;
  end
  error('%s raised no error, expected %s', func2str(call), id);
end
