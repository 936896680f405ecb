#!/usr/bin/env bash
# Builds vemo (installing what is missing) and starts it; arguments go to vemo. The program
# starts in the folder run.sh was called from, so file names are taken from there.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
bash "$root/scripts/build.sh"
exec "$root/build/editor/vemo" "$@"
