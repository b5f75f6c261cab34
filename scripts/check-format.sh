#!/bin/sh
# Fails when a file of the lists below differs from its layout: the C++
# files from .clang-format (clang-format), the Python files from the
# [tool.black] section of pyproject.toml (black). Files join the lists as
# they are brought into that layout.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cxx="header/sq_channels.h header/sq_channels.cpp data/sq_recording.h data/sq_recording.cpp
entry/header_struct.cpp entry/megft_recording.cpp tests/data/test_recording.cpp tests/tools/test_cases.cpp tests/header/test_channels.cpp
tests/entry/test_megft_recording.cpp tests/readme/make_sample_recordings.cpp tests/packaging/downstream/reader.cpp tools/recording_json.h tools/recording_json.cpp"
python="python/megread/_messages.py tests/python/conftest.py tests/python/test_cases.py
python/megread/_compat.py python/megread/_dask.py python/megread/_dig.py tests/python/test_dask.py bench/bench_dask.py
tests/python/test_sdist.py tests/readme/run_snippets.py"
status=0
for file in $cxx; do
    if ! clang-format --dry-run --Werror "$file" 2>/dev/null; then
        echo "check-format: $file differs from .clang-format (clang-format -i $file)" >&2
        status=1
    fi
done
for file in $python; do
    if ! black --quiet --check "$file"; then
        echo "check-format: $file differs from pyproject.toml's [tool.black] (black $file)" >&2
        status=1
    fi
done
exit $status
