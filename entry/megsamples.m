% MEGSAMPLES  Samples of chosen channels of a biomagnetic recording.
%
%   X = MEGSAMPLES(CHLIST, OFFSET, NPOINTS, FILE) reads NPOINTS time points
%   from time point OFFSET (counted from 0) of the channels CHLIST (numbers
%   counted from 1, of any numeric class, a row or a column; or a logical
%   mask of the channels) of the recording FILE, and returns a
%   numel(CHLIST) x NPOINTS double matrix: row j holds channel CHLIST(j).
%   Raw acquisition data are scaled to physical units. Samples beyond the
%   end of the recording are zero.
%
%   The site configuration browser.ini must be in the home folder (HOME);
%   without it nothing is returned.
%
%   Example:
%
%     a = megsamples([1 2 3], 0, 1000, 'e:/raw/sbjt01/sbjt0101.raw')
%
%   See also MEGMETA.
