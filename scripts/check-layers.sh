#!/usr/bin/env bash
# Checks that every dependency between the program's libraries points down the layers
# (docs/architecture.md):
#
#   platform < engine < screen < files < instrument < editor      (the tracker)
#   platform < player                                              (the player)
#
#   and inside platform/ between its rooms (one library each):
#   opl2 < files < vgm < sound < machine < window < headless < start
#
# 1. Includes: a file of a layer folder includes headers of its own layer or of layers below.
#    The player links nothing of the tracker: of the tracker's headers it includes only those
#    that hold no state and define nothing with external linkage (constants, types, inline and
#    constexpr functions), and whose own includes of the program's headers are such too. Clang
#    parses each such header and every declaration of the program's files in it is checked:
#    no variable that is not a constant (static ones inside inline functions included), no
#    extern declaration, no function or member function that is not inline.
#    `scripts/check-layers.sh --stateless HEADER` checks one header so.
#    The chip core platform/opl2/ includes only itself.
# 2. Links (when a build folder is given): each library's CMake links name only libraries
#    below it, nothing is linked as a rescan group, and every symbol a library needs from the
#    program's other libraries is defined in a library below it.
#
# Usage: scripts/check-layers.sh [BUILD_DIR]
#        scripts/check-layers.sh --stateless HEADER
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(platform engine screen files instrument editor)

# Prints each declaration of the program's own files, in the translation unit of header $1,
# that holds state or needs a definition elsewhere; nothing when the header is stateless.
# Reads clang's text dump of the syntax tree: a node's depth is its indentation, and its file
# is the last file a location named before it (the dump names a file only where it changes).
stateless_violations() {
    local header=$1 ast
    command -v clang++ >/dev/null || { echo "$header: clang++ is needed for the check"; return; }
    if ! ast=$(clang++ -std=c++20 -I. -x c++ -fsyntax-only -Xclang -ast-dump \
        -fno-color-diagnostics -Wno-pragma-once-outside-header "$header" 2>&1 >/dev/null); then
        echo "$header: does not compile on its own: $(echo "$ast" | grep -m1 error)"
        return
    fi
    clang++ -std=c++20 -I. -x c++ -fsyntax-only -Xclang -ast-dump -fno-color-diagnostics \
        -Wno-pragma-once-outside-header "$header" 2>/dev/null | awk '
    # A member function declared in its class without a body must have an inline definition
    # later (whose "prev" names the declaration).
    function resolve() {
        if (pending != "" && !pending_body)
            undefined[pending] = pending_where ": " pending_name ": a member function defined elsewhere"
        pending = ""
    }
    {
        line = $0
        i = match(line, /[|`]-[A-Za-z]/)
        d = i == 0 ? 0 : (i + 1) / 2
        node = substr(line, d == 0 ? 1 : 2 * d + 1)
        node_text = node
        sub(/ .*/, "", node)
        kind[d] = node
        # A member function declared in its class has a body when a statement follows it.
        if (pending != "") {
            if (d == pending_depth + 1 && node ~ /^(CompoundStmt|CXXTryStmt)$/) pending_body = 1
            if (d <= pending_depth) resolve()
        }
        # The file of the node (its first location), then the last file the line names.
        rest = line
        here = ""
        while (match(rest, /(<|, |=| )[^ <>,=:]+(:[0-9]+)+|>:[0-9]+:[0-9]+/)) {
            f = substr(rest, RSTART, RLENGTH)
            rest = substr(rest, RSTART + RLENGTH)
            sub(/^(<|, |=| )/, "", f)
            sub(/(:[0-9]+)+$/, "", f)
            if (f ~ /^(line|col)$/) {
                if (here == "") here = file
                continue
            }
            if (f ~ /^>/) f = "<other>" # <built-in>, <scratch space>
            sub(/^\.\//, "", f)
            if (here == "") here = f
            file = f
        }
        if (here == "" || here ~ /^[\/<]/) next # system headers, built-ins
        if (line ~ / implicit /) next
        name = line
        sub(/^.*> (line:[0-9]+:[0-9]+|col:[0-9]+|[^ ]+:[0-9]+:[0-9]+) /, "", name)
        sub(/ \x27.*/, "", name)
        sub(/^(referenced|used|constexpr|consteval) /, "", name)
        sub(/^(referenced|used|constexpr|consteval) /, "", name)
        parent = d > 0 ? kind[d - 1] : ""
        flags = line
        sub(/^[^\x27]*\x27[^\x27]*\x27(:\x27[^\x27]*\x27)?/, "", flags) # what follows the type
        if (node == "VarDecl") {
            # Locals of a function body are no state, unless static.
            lasting = flags ~ /(static|extern|tls)/ || parent != "DeclStmt"
            constant = flags ~ /constexpr/ || line ~ /\x27const /
            if (flags ~ /extern/)
                print here ": " name ": a variable defined elsewhere"
            else if (lasting && !constant)
                print here ": " name ": a variable (state)"
        } else if (node ~ /^(FunctionDecl|CXXMethodDecl|CXXConstructorDecl|CXXDestructorDecl|CXXConversionDecl)$/) {
            if (flags ~ /(inline|default|delete)/ || line ~ / (constexpr|consteval) /) {
                if (match(line, / prev 0x[0-9a-f]+/)) delete undefined[substr(line, RSTART + 6, RLENGTH - 6)]
                next
            }
            if (node == "FunctionDecl" && parent !~ /^(FunctionTemplateDecl|FriendDecl)$/) {
                print here ": " name ": a function that is not inline"
                next
            }
            if (parent !~ /^(CXXRecordDecl|ClassTemplateSpecializationDecl|ClassTemplatePartialSpecializationDecl|FunctionTemplateDecl|FriendDecl)$/) {
                print here ": " name ": a member function defined outside its class, not inline"
                next
            }
            # Defined in its class (implicitly inline) or only declared there: the body tells.
            resolve()
            split(node_text, parts, " ")
            pending = parts[2]; pending_depth = d; pending_body = 0
            pending_where = here; pending_name = name
        }
    }
    END {
        resolve()
        for (a in undefined) print undefined[a]
    }'
}

if [ "${1:-}" = --stateless ]; then
    [ -n "${2:-}" ] || { echo "usage: scripts/check-layers.sh --stateless HEADER" >&2; exit 2; }
    found=$(stateless_violations "$2")
    [ -z "$found" ] || { echo "$found" >&2; exit 1; }
    echo "layers: $2 holds no state and defines nothing with external linkage"
    exit 0
fi
declare -A stateless_checked=()

# The platform's rooms, bottom up, and the library of each.
rooms=(opl2 files vgm sound midi machine window headless start)
room_libs=(opl2 platform_files platform_vgm platform_sound platform_midi platform_machine platform_window
    platform_headless platform)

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
                [ "$(rank "$target")" -lt 0 ] && continue # a system header
                if [ -z "${stateless_checked[$inc]+set}" ]; then
                    stateless_checked[$inc]=$(stateless_violations "$inc")
                fi
                [ -z "${stateless_checked[$inc]}" ] ||
                    fail "$file includes $inc, but the player links nothing of the tracker: $(echo "${stateless_checked[$inc]}" | head -3 | tr '\n' ';')"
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
