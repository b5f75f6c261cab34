% MEGMETA  Header of a biomagnetic recording as a struct.
%
%   A = MEGMETA(FILE) reads the header of the recording FILE (a name with
%   or without a folder) in any recognised format and returns it as a
%   struct of 81 fields: texts as character rows, numbers as doubles,
%   the 640 channel descriptions in A.ch, trials in A.smpl, markers in
%   A.marker. Unused entries are zeros and empty texts. An unrecognised
%   file gives a struct of zeros.
%
%   Example:
%
%     a = megmeta('e:/raw/sbjt01/sbjt0101.raw')
%
%   See also MEGSAMPLES.
