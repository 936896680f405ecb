#!/usr/bin/env bash
# run.sh from another folder: the program starts in the caller's folder with the arguments as
# given. run.sh is copied beside a build step and a program that only tell what they got.
# Usage: run_sh_check.sh RUN_SH WORK
set -euo pipefail
run_sh=$1
work=$2
rm -rf "$work"
mkdir -p "$work/repo/scripts" "$work/repo/build/editor" "$work/elsewhere"
cp "$run_sh" "$work/repo/run.sh"
printf '#!/usr/bin/env bash\necho built >&2\n' >"$work/repo/scripts/build.sh"
printf '#!/usr/bin/env bash\npwd\nprintf "%%s\\n" "$@"\n' >"$work/repo/build/editor/vemo"
chmod +x "$work/repo/build/editor/vemo"
cd "$work/elsewhere"
got=$(../repo/run.sh --scale 2 "my song.vm2" 2>/dev/null)
want=$(printf '%s\n' "$(pwd)" --scale 2 "my song.vm2")
if [[ "$got" != "$want" ]]; then
    printf 'run.sh started the program as\n%s\ninstead of\n%s\n' "$got" "$want" >&2
    exit 1
fi
