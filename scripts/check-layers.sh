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
# The platform's rooms, bottom up, and the library of each.
rooms=(opl2 files vgm sound machine window headless start)
room_libs=(opl2 platform_files platform_vgm platform_sound platform_machine platform_window
    platform_headless platform)
# Header-only constants the player may share with the tracker's engine.
player_may_include=(engine/effect_numbers.h files/song_layout.h)

# The place of $1 among the rest of the arguments (bottom up), -1 when it is not there.
index_of() {
    local name=$1 i=0
    shift
    for item in "$@"; do
        [ "$item" = "$name" ] && { echo "$i"; return; }
        i=$((i + 1))
    done
    echo -1
}
rank() { index_of "$1" "${layers[@]}"; }
room_rank() { index_of "$1" "${rooms[@]}"; }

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

# --- includes between the platform's rooms ----------------------------------------------
for room in "${rooms[@]}"; do
    [ -d "platform/$room" ] || { fail "no folder platform/$room"; continue; }
    while IFS= read -r file; do
        while IFS= read -r inc; do
            [[ $inc == platform/*/* ]] || continue
            target=${inc#platform/}
            target=${target%%/*}
            r=$(room_rank "$target")
            [ "$r" -lt 0 ] && { fail "$file includes $inc: no such room"; continue; }
            [ "$r" -le "$(room_rank "$room")" ] || fail "$file includes $inc: $target is above $room"
        done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
    done < <(find "platform/$room" -name '*.cpp' -o -name '*.h' | sort)
done
# The top of platform/ holds headers only, and they include no room.
for file in platform/*; do
    case $file in
    platform/CMakeLists.txt) ;;
    *.h)
        if grep -q '^[[:space:]]*#[[:space:]]*include[[:space:]]*"platform/[^"]*/' "$file"; then
            fail "$file includes a room: the public headers stand above none"
        fi
        ;;
    *) [ -d "$file" ] || fail "$file: only the public headers stay at the top of platform/" ;;
    esac
done

# --- links in the CMake files -----------------------------------------------------------
if grep -rn --include=CMakeLists.txt 'LINK_GROUP' . >/dev/null 2>&1; then
    fail "a rescan link group is left: $(grep -rln --include=CMakeLists.txt 'LINK_GROUP' . | tr '\n' ' ')"
fi
# check_links CMAKE_FILE LIB AS ORDER...: the target_link_libraries(LIB ...) call of the file
# names no library of ORDER (bottom up) that is not below AS.
check_links() {
    local cmake_file=$1 lib=$2 own dep libs r
    own=$(index_of "$3" "${@:4}")
    [ -f "$cmake_file" ] || return 0
    libs=$(tr '\n' ' ' <"$cmake_file" | sed -n "s/.*target_link_libraries(${lib} \([^)]*\)).*/\1/p")
    for dep in $libs; do
        r=$(index_of "$dep" "${@:4}")
        [ "$r" -lt 0 ] && continue
        [ "$r" -lt "$own" ] || fail "$cmake_file links $dep: not below $3"
    done
}
for layer in "${layers[@]}"; do check_links "$layer/CMakeLists.txt" "$layer" "$layer" "${layers[@]}"; done
for i in "${!rooms[@]}"; do
    cmake_file=platform/${rooms[$i]}/CMakeLists.txt
    # Each room is of the platform layer, and below the rooms above it.
    check_links "$cmake_file" "${room_libs[$i]}" platform "${layers[@]}"
    check_links "$cmake_file" "${room_libs[$i]}" "${room_libs[$i]}" "${room_libs[@]}"
done

# --- symbols of the built libraries -----------------------------------------------------
build=${1:-}
# The defined and the needed symbols of the libraries in $tmp/def.NAME and $tmp/und.NAME.
read_symbols() {
    local name=$1
    shift
    nm --defined-only "$@" 2>/dev/null | awk 'NF == 3 && $2 ~ /[TDBRVWu]/ {print $3}' |
        sort -u >"$tmp/def.$name"
    nm --undefined-only "$@" 2>/dev/null | awk 'NF >= 1 && !/:$/ {print $NF}' | sort -u >"$tmp/und.$name"
}
# check_symbols PREFIX LABEL NAMES...: no library of NAMES (bottom up, symbols in
# $tmp/def.PREFIXNAME) needs a symbol that only one above it defines.
check_symbols() {
    local prefix=$1 label=$2 i j below up
    shift 2
    local names=("$@")
    for i in "${!names[@]}"; do
        [ -f "$tmp/und.$prefix${names[$i]}" ] || continue
        for j in "${!names[@]}"; do
            [ "$j" -le "$i" ] && continue
            [ -f "$tmp/def.$prefix${names[$j]}" ] || continue
            # Symbols the library needs that only a higher library defines.
            up=$(comm -12 "$tmp/und.$prefix${names[$i]}" "$tmp/def.$prefix${names[$j]}")
            # An inline or template definition that the library or one below has is no
            # dependency.
            for below in "${names[@]:0:$((i + 1))}"; do
                [ -n "$up" ] || break
                [ -f "$tmp/def.$prefix$below" ] && up=$(comm -23 <(echo "$up") "$tmp/def.$prefix$below")
            done
            [ -z "$up" ] ||
                fail "$label${names[$i]} needs from $label${names[$j]}: $(echo "$up" | head -5 | c++filt | tr '\n' ';')"
        done
    done
}
if [ -n "$build" ]; then
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    # Each room's library, where the build keeps it (the build folder mirrors the sources).
    room_files=()
    for i in "${!rooms[@]}"; do
        lib=$build/platform/${rooms[$i]}/lib${room_libs[$i]}.a
        [ -f "$lib" ] || { fail "no $lib"; continue; }
        room_files+=("$lib")
        read_symbols "room.${rooms[$i]}" "$lib"
    done
    for layer in "${layers[@]}"; do
        if [ "$layer" = platform ]; then
            # The platform layer is all its rooms.
            [ ${#room_files[@]} -gt 0 ] && read_symbols platform "${room_files[@]}"
            continue
        fi
        lib=$(find "$build" -name "lib${layer}.a" -print -quit)
        [ -n "$lib" ] || { fail "no lib${layer}.a under $build"; continue; }
        read_symbols "$layer" "$lib"
    done
    check_symbols "" lib "${layers[@]}"
    check_symbols room. platform/ "${rooms[@]}"
fi

if [ "$failures" -gt 0 ]; then
    echo "layers: $failures dependencies point up" >&2
    exit 1
fi
echo "layers: every dependency points down"
