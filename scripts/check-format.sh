#!/bin/sh
# Fails when a C++ or Python file that git tracks differs from its layout:
# the C++ files from .clang-format (clang-format), the Python files from
# the [tool.black] section of pyproject.toml (black).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
status=0
for file in $(git ls-files '*.c' '*.cc' '*.cpp' '*.h' '*.hpp'); do
    if ! clang-format --dry-run --Werror "$file" 2>/dev/null; then
        echo "check-format: $file differs from .clang-format (clang-format -i $file)" >&2
        status=1
    fi
done
python=$(git ls-files '*.py')
if [ -n "$python" ] && ! black --quiet --check $python; then
    echo "check-format: the Python files above differ from pyproject.toml's [tool.black] (black FILE)" >&2
    status=1
fi
exit $status
