#!/usr/bin/env bash
# Checks that every dependency between the program's libraries points down the layers
# (docs/architecture.md):
#
#   platform < engine < screen < files < instrument < editor      (the tracker)
#   platform < player                                              (the player)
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
