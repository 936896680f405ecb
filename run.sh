#!/usr/bin/env bash
# Builds vemo (installing what is missing) and starts it; arguments go to vemo.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/build.sh
exec build/editor/vemo "$@"
