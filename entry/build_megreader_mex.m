function outdir = build_megreader_mex(outdir)
% BUILD_MEGREADER_MEX  Build the plug-ins megmeta, megsamples and
% megft_recording (the toolbox's) with mex.
%
%   build_megreader_mex            builds into the folder mex/ of the project
%   build_megreader_mex(OUTDIR)    builds into OUTDIR
%   run('<project>/entry/build_megreader_mex.m')   the same, from anywhere
%
%   In MATLAB it gives the plug-ins for this MATLAB and the C++ compiler
%   chosen with mex -setup C++: .mexw64 (Windows, with MinGW-w64 or
%   Microsoft Visual C++), .mexa64 (Linux) or .mexmaci64 / .mexmaca64
%   (macOS); in GNU Octave .mex. Each plug-in holds the whole library
%   (C++17); with MinGW-w64 the C and C++ runtime is linked in, so it needs
%   no compiler DLL. Their help texts (megmeta.m ...) are copied beside
%   them. Add OUTDIR to the path to use them.
%
%   MATLAB builds with the 64-bit API (-R2017b: sizes as size_t).

  here = fileparts(mfilename('fullpath'));
  root = fileparts(here);
  if nargin < 1 || isempty(outdir)
    outdir = fullfile(root, 'mex');
  end
  if ~exist(outdir, 'dir')
    mkdir(outdir);
  end

  library = {};
  for part = {'header', 'data', 'geometry', 'support', 'signal', 'buffers'}
    found = dir(fullfile(root, part{1}, '*.cpp'));
    library = [library, cellfun(@(name) fullfile(root, part{1}, name), {found.name}, ...
                                'UniformOutput', false)]; %#ok<AGROW>
  end
  entry = @(names) cellfun(@(name) fullfile(here, name), names, 'UniformOutput', false);
  plugins = struct('name', {'megmeta', 'megsamples', 'megft_recording'}, ...
                   'sources', {entry({'megmeta.cpp', 'header_struct.cpp', 'entry_files.cpp'}), ...
                               entry({'megsamples.cpp', 'entry_files.cpp'}), ...
                               entry({'megft_recording.cpp', 'header_struct.cpp', 'entry_files.cpp'})});

  in_octave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
  msvc = ~in_octave && ispc && uses_msvc();
  defines = {};
  if ispc && msvc
    % The constants of math.h.
    defines = {'-D_USE_MATH_DEFINES'};
  elseif ispc
    % MinGW-w64: C99 printf formats and the constants of math.h.
    defines = {'-D__USE_MINGW_ANSI_STDIO=1', '-D_USE_MATH_DEFINES'};
  end

  % The compilers leave their object files in the current folder: a
  % folder of their own, removed at the end.
  work = tempname();
  mkdir(work);
  previous = pwd();
  restore = onCleanup(@() leave(previous, work));
  cd(work);

  for p = plugins
    fprintf('Building %s\n', p.name);
    if in_octave
      % -O3: the sample reader's sorting and byte reversal vectorised.
      flags = [mkoctfile('-p', 'CXXFLAGS') ' -std=c++17 -O3'];
      old = getenv('CXXFLAGS');
      setenv('CXXFLAGS', strtrim(strrep(flags, sprintf('\n'), ' ')));
      cleanup = onCleanup(@() setenv('CXXFLAGS', old));
      mex(['-I' root], defines{:}, '-o', fullfile(outdir, [p.name '.mex']), p.sources{:}, library{:});
      clear cleanup;
    else
      if msvc
        % Microsoft Visual C++: its own flags only.
        flags = {'COMPFLAGS=$COMPFLAGS /std:c++17', 'OPTIMFLAGS=/O2 /DNDEBUG'};
      else
        flags = {'CXXFLAGS=$CXXFLAGS -std=c++17', 'CXXOPTIMFLAGS=-O3 -DNDEBUG'};
        if ispc
          flags{end + 1} = 'LDFLAGS=$LDFLAGS -static';
        end
      end
      mex('-R2017b', '-silent', ['-I' root], defines{:}, flags{:}, ...
          '-outdir', outdir, '-output', p.name, p.sources{:}, library{:});
    end
    copyfile(fullfile(here, [p.name '.m']), fullfile(outdir, [p.name '.m']));
  end
end

function msvc = uses_msvc()
% Whether the C++ compiler mex is set up with is Microsoft Visual C++.
  config = mex.getCompilerConfigurations('C++', 'Selected');
  msvc = ~isempty(config) && strncmpi(config(1).ShortName, 'MSVC', 4);
end

function leave(previous, work)
  cd(previous);
  if exist('OCTAVE_VERSION', 'builtin') ~= 0
    confirm_recursive_rmdir(false, 'local');
  end
  if exist(work, 'dir')
    rmdir(work, 's');
  end
end
