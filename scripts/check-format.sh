#!/usr/bin/env bash
# Fails when a C++ source or header of the repository is not formatted by the root
# .clang-format (fix with: git ls-files '*.cpp' '*.h' | xargs clang-format -i).
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
echo "format: every source is formatted"
