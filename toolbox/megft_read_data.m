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

% A short read is over in well under a millisecond and every statement
% costs the interpreter microseconds: a good request passes one test, and
% refuse() finds what is wrong with any other.
if nargin < 2 || isempty(hdr)
  hdr = megft_read_header(filename);
end
ns = hdr.nSamples;
nc = hdr.nChans;
if nargin < 3 || isempty(begsample)
  begsample = 1;
end
if nargin < 4 || isempty(endsample)
  endsample = ns;
end
if nargin < 5
  chanindx = 1:nc;
end
chans = chanindx(:);
if ~(isnumeric(begsample) && isreal(begsample) && isscalar(begsample) && isnumeric(endsample) && ...
     isreal(endsample) && isscalar(endsample) && begsample >= 1 && begsample <= endsample && ...
     endsample <= ns && begsample == round(begsample) && endsample == round(endsample) && ...
     isnumeric(chanindx) && isreal(chanindx) && (isvector(chanindx) || isempty(chanindx)) && ...
     all(chans >= 1 & chans <= nc & chans == round(chans)))
  refuse(begsample, endsample, chanindx, ns, nc);
end
chans = double(chans);
npoints = endsample - begsample + 1;
if isempty(chans)
  dat = zeros(0, npoints);
  return;
end
% A header of megft_read_header brings its unit factors and the megmeta
% struct; header_parts works out what another lacks.
try
  factor = hdr.megft_factor;
  data_type = hdr.orig.data_type;
  usable = isa(factor, 'double') && isreal(factor) && iscolumn(factor) && numel(factor) == nc;
catch
  usable = false;
end
if ~usable
  [factor, data_type] = header_parts(hdr, filename);
end
if ~any(data_type == [0 1 2 3 4 5 6])
  error('megft:UnsupportedDataType', '%s stores its samples as data type %d, which cannot be read', ...
        filename, data_type);
end

% Each channel is read once, however often it is asked for; a list in
% increasing order, the usual request, is read as it stands.
where = [];
if all(diff(chans) > 0)
  wanted = chans;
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
  error('megft:ReadFailed', 'megsamples gave %s samples of %s, not %d x %d', ...
        mat2str(size(raw)), filename, numel(wanted), npoints);
end
if ~isempty(where)
  raw = raw(where, :);
end
% One factor for every row (channels of one kind, the usual request) is a
% multiplication by a scalar, which takes half the time of scaling row by
% row. Octave scales a matrix in place only with its own operators, which
% MATLAB does not parse, so eval has them there. The values are the same
% doubles whichever way they are made.
persistent octave
if isempty(octave)
  octave = exist('OCTAVE_VERSION', 'builtin') > 0;
end
factor = factor(chans);
scale = factor(1);
if any(factor ~= scale)
  if octave
    eval('raw .*= factor;');
  else
    raw = raw .* factor;
  end
elseif scale ~= 1
  if octave
    eval('raw *= scale;');
  else
    raw = raw * scale;
  end
end
dat = raw;
end

% The unit factors and the data type for a header that lacks the factors
% (worked out again) or the megmeta struct (the file's own is read).
function [factor, data_type] = header_parts(hdr, filename)
factor = [];
if isfield(hdr, 'megft_factor')
  factor = hdr.megft_factor;
end
if ~(isa(factor, 'double') && isreal(factor) && iscolumn(factor) && numel(factor) == hdr.nChans)
  if ~isfield(hdr, 'orig') || ~isfield(hdr.orig, 'ch')
    fresh = megft_read_header(filename);
    hdr.orig = fresh.orig;
  end
  [~, ~, factor] = megft_channels(megft_recording(filename), hdr.orig, hdr.nChans);
end
try
  data_type = hdr.orig.data_type;
catch
  fresh = megft_read_header(filename);
  data_type = fresh.orig.data_type;
end
end

% The error of the first argument that is not what megft_read_data takes,
% in the order they are given.
function refuse(begsample, endsample, chanindx, ns, nc)
if ~(isnumeric(begsample) && isreal(begsample) && isscalar(begsample) && isfinite(begsample) && ...
     begsample == round(begsample)) || begsample < 1 || begsample > ns
  error('megft:InvalidBegSample', 'begsample %s is outside 1 to %d', shown(begsample), ns);
end
if ~(isnumeric(endsample) && isreal(endsample) && isscalar(endsample) && isfinite(endsample) && ...
     endsample == round(endsample)) || endsample < begsample || endsample > ns
  error('megft:InvalidEndSample', 'endsample %s is outside %d to %d', shown(endsample), begsample, ns);
end
if ~(isnumeric(chanindx) && isreal(chanindx) && (isvector(chanindx) || isempty(chanindx)))
  error('megft:InvalidChanIndx', 'chanindx must be a vector of channel indices');
end
chans = double(chanindx(:));
bad = chans ~= round(chans) | chans < 1 | chans > nc;
error('megft:InvalidChanIndx', 'chanindx %s is outside 1 to %d', shown(chans(find(bad, 1))), nc);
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
