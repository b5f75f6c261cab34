function [chantype, chanunit, factor] = megft_channels(description, orig, nchan)
% MEGFT_CHANNELS  Type words, units and unit factors of channels 1 to NCHAN.
%
%   [CHANTYPE, CHANUNIT, FACTOR] = MEGFT_CHANNELS(DESCRIPTION, ORIG, NCHAN)
%   puts the library's channel table DESCRIPTION (of MEGFT_RECORDING) into
%   FieldTrip's words: for each channel the type word and the unit of the
%   toolbox header (NCHAN x 1 cell arrays) and the factor that turns the
%   samples of megsamples into that unit (NCHAN x 1 double). A unit text the
%   library names no SI unit for stays as the megmeta struct ORIG gives it,
%   with factor 1; channels that carry codes, and those without a unit text,
%   have the unit 'unknown'.

words = struct('meg', {{'megmag', 'megaxial'}}, 'reference', {{'refmag', 'refgrad'}}, ...
               'eeg', 'eeg', 'trigger', 'trigger', 'flag', 'trigger', 'auxiliary', 'misc', ...
               'other', 'misc');
kinds = cellstr(description.kind);
units = cellstr(description.unit);
chantype = cell(nchan, 1);
chanunit = cell(nchan, 1);
factor = ones(nchan, 1);
for c = 1:nchan
  word = words.(kinds{c});
  if iscell(word)
    % One coil: a magnetometer; two or more: an axial gradiometer.
    word = word{1 + (description.coils(c) >= 2)};
  end
  chantype{c} = word;
  text = strtrim(orig.ch(c).unit);
  if ~isempty(units{c})
    chanunit{c} = units{c};
    factor(c) = description.factor(c);
  elseif isempty(text) || any(strcmp(kinds{c}, {'trigger', 'flag'}))
    chanunit{c} = 'unknown';
  else
    chanunit{c} = text;
  end
end
end
