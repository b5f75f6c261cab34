function hdr = megft_read_header(filename)
% MEGFT_READ_HEADER  Header of a biomagnetic recording for FieldTrip.
%
%   HDR = MEGFT_READ_HEADER(FILENAME) reads the header of the recording
%   FILENAME (a char row or a string scalar) and returns it in FieldTrip's
%   form:
%
%     Fs           sampling frequency in Hz
%     nChans       number of channels
%     nSamples     time points per channel that the file holds
%     nSamplesPre  0 for continuous recordings; the pre-trigger time points
%                  of a recording stored channel by channel (an average)
%     nTrials      1: the recording is read as one continuous trial
%     label        nChans x 1 cell array of channel labels, made unique:
%                  the channel number for an empty label, and the channel
%                  number appended to a label that an earlier channel has
%     chantype     nChans x 1 cell array: 'megmag' (one coil), 'megaxial'
%                  (two coils or more), 'refmag' (a reference of one coil),
%                  'refgrad' (a reference of two coils or more), 'eeg',
%                  'trigger' (digital and flag channels, the channel
%                  itri names and a parameter channel labelled TRIGGER)
%                  or 'misc', as the library (megft_recording) gives them
%     chanunit     nChans x 1 cell array: 'T', 'V' and 'A' for channels
%                  recorded in (femto, pico, nano, micro, milli, kilo)
%                  teslas, volts or amperes (teslas only on MEG channels),
%                  'unknown' for trigger channels and channels without a
%                  unit, else the recording's own unit text
%     grad         the magnetic and magnetic reference channels, as
%                  ft_datatype_sens has them: label, coilpos, coilori (one
%                  row per coil), tra (coil weights), chanpos, chanori (the
%                  first coil), chantype, chanunit, unit 'mm' (every format's
%                  positions are read in millimetres), type 'meg',
%                  balance.current 'none'; absent when there are none
%     elec         the electric channels that have a position (a coil
%                  away from the origin, where a header without positions
%                  leaves them): label, elecpos and chanpos (the first
%                  coil's position), chantype, chanunit, unit 'mm', type
%                  'eeg'; absent when there are none
%     megft_factor nChans x 1: the factor from the values of megsamples to
%                  the unit of chanunit, which megft_read_data applies
%     megft_storage_codes  the storage codes (orig.data_type) whose samples
%                  the library reads, which megft_read_data checks
%     orig         the whole struct of megmeta
%
%   With FieldTrip:
%
%     hdr = ft_read_header(file, 'headerformat', 'megft_read_header');
%     dat = ft_read_data(file, 'header', hdr, 'dataformat', 'megft_read_data');
%
%   The header is read once, with nothing printed: the library's notes
%   (the folders it looked in, a master header not found) are not shown,
%   its warnings come as warnings with the identifier
%   megreader:LibraryWarning (none after MEGREADER_QUIET(true)). No
%   browser.ini is needed: without one, the master header is looked for
%   beside the recording and in the default folders.
%
%   Errors, by identifier:
%
%     megft:FileNotFound    FILENAME is no name, or names no regular file
%                           that can be opened
%     megft:UnknownFormat   it is not a recording of a recognised format
%     megreader:NotBuilt    the plug-ins are not built for this host
%
%   See also MEGFT_READ_DATA, MEGFT_READ_EVENT, MEGMETA, MEGSAMPLES.

if nargin >= 1 && isa(filename, 'string') && isscalar(filename)
  filename = char(filename);
end
if nargin < 1 || ~ischar(filename) || isempty(filename) || ~isrow(filename)
  error('megft:FileNotFound', 'megft_read_header needs a file name');
end
try
  [description, orig] = megft_recording(filename);
catch err
  switch err.identifier
    case 'megreader:FileNotFound'
      error('megft:FileNotFound', 'cannot open %s', filename);
    case 'megreader:UnknownFormat'
      error('megft:UnknownFormat', '%s is not a recording of a recognised format', filename);
    otherwise
      rethrow(err);
  end
end

nchan = min(max(orig.nchan, 0), numel(orig.ch));
[chantype, chanunit, factor] = megft_channels(description, orig, nchan);

hdr = struct();
hdr.Fs = orig.smpfq;
hdr.nChans = nchan;
hdr.nSamples = description.points_held;
hdr.nSamplesPre = 0;
if orig.multiplexed_data == 0
  hdr.nSamplesPre = min(max(orig.ntppre, 0), hdr.nSamples);
end
hdr.nTrials = 1;
hdr.label = channel_labels(orig, nchan);
hdr.chantype = chantype;
hdr.chanunit = chanunit;
meg = find(strncmp(chantype, 'meg', 3) | strncmp(chantype, 'ref', 3));
if ~isempty(meg)
  hdr.grad = sensors(orig, meg, hdr);
end
eeg = find(strcmp(chantype, 'eeg'));
eeg = eeg(arrayfun(@(c) has_position(orig.ch(c)), eeg));
if ~isempty(eeg)
  hdr.elec = electrodes(orig, eeg, hdr);
end
hdr.megft_factor = factor;
hdr.megft_storage_codes = description.storage_codes;
hdr.orig = orig;
end

% FieldTrip selects channels by label, so every label must be unique: an
% empty label becomes the channel number, a repeated one gets the channel
% number appended.
function label = channel_labels(orig, nchan)
label = cell(nchan, 1);
for c = 1:nchan
  text = strtrim(orig.ch(c).label);
  if isempty(text)
    text = sprintf('%d', c);
  end
  while any(strcmp(label(1:c - 1), text))
    text = sprintf('%s_%d', text, c);
  end
  label{c} = text;
end
end

% FieldTrip's gradiometer description: one row of tra per channel, one
% column per coil, holding the coil's weight.
function grad = sensors(orig, meg, hdr)
ncoils = zeros(numel(meg), 1);
for i = 1:numel(meg)
  d = orig.ch(meg(i));
  ncoils(i) = min(max(d.ncoils, 0), min(numel(d.wgt), numel(d.pos)));
end
total = sum(ncoils);
coilpos = zeros(total, 3);
coilori = zeros(total, 3);
tra = zeros(numel(meg), total);
chanpos = nan(numel(meg), 3);
chanori = nan(numel(meg), 3);
k = 0;
for i = 1:numel(meg)
  d = orig.ch(meg(i));
  for j = 1:ncoils(i)
    k = k + 1;
    coilpos(k, :) = d.pos(j).r_s.comp(:)';
    coilori(k, :) = d.pos(j).u_s.comp(:)';
    tra(i, k) = d.wgt(j);
    if j == 1
      chanpos(i, :) = coilpos(k, :);
      chanori(i, :) = coilori(k, :);
    end
  end
end
grad = struct();
grad.label = hdr.label(meg);
grad.coilpos = coilpos;
grad.coilori = coilori;
grad.tra = tra;
grad.chanpos = chanpos;
grad.chanori = chanori;
grad.chantype = hdr.chantype(meg);
grad.chanunit = hdr.chanunit(meg);
grad.unit = 'mm';
grad.type = 'meg';
grad.balance = struct('current', 'none');
end

% A channel's position is its first coil's; a header that has none leaves
% the channel without coils or its coil at the origin.
function yes = has_position(d)
yes = d.ncoils >= 1 && any(d.pos(1).r_s.comp ~= 0);
end

% FieldTrip's electrode description: one electrode per electric channel, at
% the position of the channel's first coil.
function elec = electrodes(orig, eeg, hdr)
elecpos = zeros(numel(eeg), 3);
for i = 1:numel(eeg)
  elecpos(i, :) = orig.ch(eeg(i)).pos(1).r_s.comp(:)';
end
elec = struct();
elec.label = hdr.label(eeg);
elec.elecpos = elecpos;
elec.chanpos = elecpos;
elec.chantype = hdr.chantype(eeg);
elec.chanunit = hdr.chanunit(eeg);
elec.unit = 'mm';
elec.type = 'eeg';
end
