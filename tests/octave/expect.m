function expect(cond, what)
  % EXPECT  Fails the test script with WHAT unless COND holds.
  if ~cond
    error('failed: %s', what);
  end
end
