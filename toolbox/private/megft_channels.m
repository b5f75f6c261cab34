function [chantype, chanunit, factor] = megft_channels(orig, nchan)
% MEGFT_CHANNELS  Type words, units and unit factors of channels 1 to NCHAN.
%
%   [CHANTYPE, CHANUNIT, FACTOR] = MEGFT_CHANNELS(ORIG, NCHAN) takes the
%   megmeta struct ORIG and gives, for each channel, the type word and the
%   unit of the toolbox header (NCHAN x 1 cell arrays) and the factor that
%   turns the samples of megsamples into that unit (NCHAN x 1 double).

chantype = cell(nchan, 1);
chanunit = cell(nchan, 1);
factor = ones(nchan, 1);
for c = 1:nchan
  d = orig.ch(c);
  chantype{c} = type_word(d.type, d.ncoils);
  if d.type == 32 && (c == orig.itri || strcmp(strtrim(d.label), 'TRIGGER'))
    % A parameter channel that is the recording's trigger: the one itri
    % names, or the run-file format's "TRIGGER" (whose itri counts channel
    % blocks from 0, not channels).
    chantype{c} = 'trigger';
  end
  if strcmp(chantype{c}, 'trigger')
    % Trigger and flag channels carry codes: they are never scaled.
    chanunit{c} = 'unknown';
  else
    [chanunit{c}, factor(c)] = si_unit(d.unit);
  end
end
end

function word = type_word(code, ncoils)
% One bit per kind: 1 electric, 2 magnetic, 4 electric reference,
% 8 magnetic reference, 16 auxiliary, 32 parameter, 64 digital, 128 flag.
switch code
  case 2
    if ncoils >= 2
      word = 'megaxial';
    else
      word = 'megmag';
    end
  case 8
    if ncoils >= 2
      word = 'refgrad';
    else
      word = 'refmag';
    end
  case {1, 4}
    word = 'eeg';
  case {64, 128}
    word = 'trigger';
  otherwise
    word = 'misc';
end
end

function [unit, factor] = si_unit(text)
% Teslas and volts with a prefix from femto to milli give the base unit and
% the prefix's factor; any other unit text is kept as it is, with factor 1.
text = strtrim(text);
unit = text;
factor = 1;
if isempty(text)
  unit = 'unknown';
  return;
end
base = text(end);
if base ~= 'T' && base ~= 'V'
  return;
end
head = double(text(1:end - 1));
if isempty(head)
  unit = base;
  return;
end
% The micro sign as a Latin-1 byte, as UTF-8 bytes and as a character.
if isequal(head, [194 181])
  head = 181;
end
if numel(head) ~= 1
  return;
end
switch head
  case double('m')
    factor = 1e-3;
  case {double('u'), 181, 956}
    factor = 1e-6;
  case double('n')
    factor = 1e-9;
  case double('p')
    factor = 1e-12;
  case double('f')
    factor = 1e-15;
  otherwise
    return;
end
unit = base;
end
