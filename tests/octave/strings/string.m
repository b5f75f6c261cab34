classdef string
  % STRING  A stand-in for MATLAB's string scalar, which Octave lacks: its
  % class is "string" and char gives its text, as the plug-ins and the
  % toolbox take a string scalar. Only test_strings.m puts it on the path.
  properties
    text = '';
  end
  methods
    function s = string(text)
      s.text = text;
    end
    function c = char(s)
      c = s.text;
    end
  end
end
