% MEGFT_RECORDING  What the library says of a recording, for the toolbox.
%
%   D = MEGFT_RECORDING(FILENAME) gives a struct with, for the nchan
%   channels of the recording FILENAME:
%
%     kind           nchan rows of char: meg, reference, eeg, trigger,
%                    auxiliary, flag or other
%     coils          nchan x 1: the coils of each channel
%     unit           nchan rows of char: the SI unit T, V or A, or blank when
%                    the unit text names none or the channel carries codes
%     factor         nchan x 1: from the unit of the text to the SI unit
%     trigger        the channel that carries the trigger codes, or 0
%     points_stored  time points per channel the header describes
%     points_held    of those, the ones the file holds for every channel
%     segments       columns start (time point from 0; -1 when its place in
%                    the file begins none), length and type
%     trials         columns start (time point from 0), length, pre, type
%                    and quality
%
%   It raises an error naming the cause when FILENAME cannot be opened or
%   is not a recording of a recognised format.
