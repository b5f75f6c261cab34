function dat = megft_read_data(filename, hdr, begsample, endsample, chanindx)
% MEGFT_READ_DATA  Samples of a biomagnetic recording for FieldTrip.
%
%   DAT = MEGFT_READ_DATA(FILENAME, HDR, BEGSAMPLE, ENDSAMPLE, CHANINDX)
%   reads time points BEGSAMPLE to ENDSAMPLE (counted from 1, both
%   included) of the channels CHANINDX (indices into HDR.label) with
%   megsamples and returns a numel(CHANINDX) x (ENDSAMPLE - BEGSAMPLE + 1)
%   double matrix in the units HDR.chanunit names (fT to T, uV to V, ...).
%   HDR is the header of MEGFT_READ_HEADER; when it is empty the header is
%   read from FILENAME. BEGSAMPLE defaults to 1, ENDSAMPLE to HDR.nSamples
%   and CHANINDX to all channels.
%
%   With FieldTrip:
%
%     hdr = ft_read_header(file, 'headerformat', 'megft_read_header');
%     dat = ft_read_data(file, 'header', hdr, 'dataformat', 'megft_read_data');
%
%   Errors, instead of samples the recording does not hold:
%     megft:InvalidBegSample      BEGSAMPLE not a whole number from 1 to HDR.nSamples
%     megft:InvalidEndSample      ENDSAMPLE not a whole number from BEGSAMPLE to HDR.nSamples
%     megft:InvalidChanIndx       an index that is not a whole number from 1 to HDR.nChans
%     megft:UnsupportedDataType   samples stored in a form megsamples cannot read
%     megft:NoConfiguration       no browser.ini in the home folder, which megsamples needs
%     megft:ReadFailed            megsamples could not read the file
%
%   See also MEGFT_READ_HEADER, MEGFT_READ_EVENT, MEGSAMPLES.

if nargin < 2 || isempty(hdr)
  hdr = megft_read_header(filename);
end
if ~isfield(hdr, 'orig') || ~isfield(hdr.orig, 'ch')
  fresh = megft_read_header(filename);
  hdr.orig = fresh.orig;
end
if nargin < 3 || isempty(begsample)
  begsample = 1;
end
if nargin < 4 || isempty(endsample)
  endsample = hdr.nSamples;
end
if nargin < 5
  chanindx = 1:hdr.nChans;
end

if ~whole_scalar(begsample) || begsample < 1 || begsample > hdr.nSamples
  error('megft:InvalidBegSample', 'begsample %s is outside 1 to %d', shown(begsample), hdr.nSamples);
end
if ~whole_scalar(endsample) || endsample < begsample || endsample > hdr.nSamples
  error('megft:InvalidEndSample', 'endsample %s is outside %d to %d', shown(endsample), ...
        begsample, hdr.nSamples);
end
if ~(isnumeric(chanindx) && isreal(chanindx) && (isvector(chanindx) || isempty(chanindx)))
  error('megft:InvalidChanIndx', 'chanindx must be a vector of channel indices');
end
chans = double(chanindx(:));
bad = chans ~= round(chans) | chans < 1 | chans > hdr.nChans;
if any(bad)
  first = chans(find(bad, 1));
  error('megft:InvalidChanIndx', 'chanindx %s is outside 1 to %d', shown(first), hdr.nChans);
end

npoints = endsample - begsample + 1;
if isempty(chans)
  dat = zeros(0, npoints);
  return;
end
if ~any(hdr.orig.data_type == [0 1 2 3 4 5 6])
  error('megft:UnsupportedDataType', '%s stores its samples as data type %d, which cannot be read', ...
        filename, hdr.orig.data_type);
end

% Each channel is read once, however often it is asked for; a list in
% increasing order, the usual request, is read as it stands.
if all(diff(chans) > 0)
  wanted = chans;
  where = [];
else
  [wanted, ~, where] = unique(chans);
end
offset = begsample - 1;
raw = [];
try
  evalc('raw = megsamples(wanted, offset, npoints, filename);');
catch err
  raise_read_failure(filename, wanted, offset, npoints, err);
end
if size(raw, 1) ~= numel(wanted) || size(raw, 2) ~= npoints || ndims(raw) ~= 2
  error('megft:ReadFailed', 'megsamples gave %d x %d samples of %s, not %d x %d', ...
        size(raw, 1), size(raw, 2), filename, numel(wanted), npoints);
end
if isempty(where)
  dat = raw;
else
  dat = raw(where, :);
end
factor = unit_factors(hdr);
factor = factor(chans);
if any(factor ~= 1)
  dat = dat .* factor;
end
end

% The factors megft_read_header worked out, or the same worked out again for
% a header that lacks them.
function factor = unit_factors(hdr)
factor = [];
if isfield(hdr, 'megft_factor')
  factor = hdr.megft_factor;
end
if ~(isa(factor, 'double') && isreal(factor) && iscolumn(factor) && numel(factor) == hdr.nChans)
  [~, ~, factor] = megft_channels(hdr.orig, hdr.nChans);
end
end

function ok = whole_scalar(x)
ok = isnumeric(x) && isreal(x) && isscalar(x) && isfinite(x) && x == round(x);
end

function text = shown(x)
if isnumeric(x) && isscalar(x)
  text = num2str(x);
else
  text = sprintf('of class %s and size %s', class(x), mat2str(size(x)));
end
end

% megsamples returns nothing, without an error, when it finds no
% configuration; its console text tells that case from a file it cannot read.
function raise_read_failure(filename, wanted, offset, npoints, err)
printed = '';
try
  printed = evalc('megsamples(wanted, offset, npoints, filename);');
catch
end
if ~isempty(strfind(printed, 'ERROR: configuration file not found.'))
  error('megft:NoConfiguration', 'megsamples needs browser.ini in the home folder to read %s', filename);
end
error('megft:ReadFailed', 'megsamples could not read %s: %s', filename, err.message);
end
