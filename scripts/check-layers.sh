#!/usr/bin/env bash
# Checks that every dependency between the program's libraries points down the layers
# (docs/architecture.md):
#
#   platform < engine < screen < files < instrument < editor      (the tracker)
#   platform < player                                              (the player)
#
# 1. Includes: a file of a layer folder includes headers of its own layer or of layers below.
#    The player includes nothing of the tracker but the headers of constants that both engines
#    share (no code). The chip core platform/opl2/ includes only itself.
# 2. Links (when a build folder is given): each library's CMake links name only libraries
#    below it, nothing is linked as a rescan group, and every symbol a library needs from the
#    program's other libraries is defined in a library below it.
#
# Usage: scripts/check-layers.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(platform engine screen files instrument editor)
# Header-only constants the player may share with the tracker's engine.
player_may_include=(engine/effect_numbers.h files/song_layout.h)

rank() {
    local i
    for i in "${!layers[@]}"; do
        [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }
    done
    echo -1
}

failures=0
fail() {
    echo "layers: $*" >&2
    failures=$((failures + 1))
}

# --- includes ---------------------------------------------------------------------------
for layer in "${layers[@]}" player; do
    while IFS= read -r file; do
        while IFS= read -r inc; do
            target=${inc%%/*}
            if [ "$layer" = player ]; then
                [ "$target" = player ] || [ "$target" = platform ] && continue
                allowed=0
                for h in "${player_may_include[@]}"; do [ "$inc" = "$h" ] && allowed=1; done
                [ $allowed = 1 ] || fail "$file includes $inc: the player links nothing of the tracker"
                continue
            fi
            if [[ $file == platform/opl2/* ]]; then
                [[ $inc == platform/opl2/* ]] || fail "$file includes $inc: the chip core stands alone"
                continue
            fi
            r=$(rank "$target")
            [ "$r" -lt 0 ] && continue # a system header or a folder outside the layers
            [ "$r" -le "$(rank "$layer")" ] || fail "$file includes $inc: $target is above $layer"
        done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
    done < <(find "$layer" -name '*.cpp' -o -name '*.h' | sort)
done

# --- links in the CMake files -----------------------------------------------------------
if grep -rn --include=CMakeLists.txt 'LINK_GROUP' . >/dev/null 2>&1; then
    fail "a rescan link group is left: $(grep -rln --include=CMakeLists.txt 'LINK_GROUP' . | tr '\n' ' ')"
fi
for layer in "${layers[@]}"; do
    cmake_file=$layer/CMakeLists.txt
    [ -f "$cmake_file" ] || continue
    # The libraries named in the folder's target_link_libraries(<layer> ...) call.
    libs=$(tr '\n' ' ' <"$cmake_file" |
        sed -n "s/.*target_link_libraries(${layer} \([^)]*\)).*/\1/p")
    for lib in $libs; do
        r=$(rank "$lib")
        [ "$r" -lt 0 ] && continue
        [ "$r" -lt "$(rank "$layer")" ] || fail "$cmake_file links $lib: not below $layer"
    done
done

# --- symbols of the built libraries -----------------------------------------------------
build=${1:-}
if [ -n "$build" ]; then
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    for layer in "${layers[@]}"; do
        lib=$(find "$build" -name "lib${layer}.a" -print -quit)
        [ -n "$lib" ] || { fail "no lib${layer}.a under $build"; continue; }
        nm --defined-only "$lib" 2>/dev/null | awk 'NF == 3 && $2 ~ /[TDBRVWu]/ {print $3}' |
            sort -u >"$tmp/def.$layer"
        nm --undefined-only "$lib" 2>/dev/null | awk '{print $NF}' | sort -u >"$tmp/und.$layer"
    done
    for i in "${!layers[@]}"; do
        layer=${layers[$i]}
        [ -f "$tmp/und.$layer" ] || continue
        for j in "${!layers[@]}"; do
            [ "$j" -le "$i" ] && continue
            above=${layers[$j]}
            [ -f "$tmp/def.$above" ] || continue
            # Symbols the library needs that only a higher library defines.
            up=$(comm -12 "$tmp/und.$layer" "$tmp/def.$above")
            # An inline or template definition that the library or one below has is no
            # dependency.
            for below in "${layers[@]:0:$((i + 1))}"; do
                [ -n "$up" ] || break
                up=$(comm -23 <(echo "$up") "$tmp/def.$below")
            done
            [ -z "$up" ] || fail "lib$layer needs from lib$above: $(echo "$up" | head -5 | c++filt | tr '\n' ';')"
        done
    done
fi

if [ "$failures" -gt 0 ]; then
    echo "layers: $failures dependencies point up" >&2
    exit 1
fi
echo "layers: every dependency points down"
