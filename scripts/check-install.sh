#!/usr/bin/env bash
# Checks the installation as a user gets it: `cmake --install` of the build into a staging
# folder (DESTDIR, prefix /usr), the installed programs run from another folder with no source
# tree, and the desktop files checked with the tools the desktop and Debian use. With --package
# it also builds the Debian package (cpack) and checks its control fields, its files and lintian.
#
#   scripts/check-install.sh [BUILD] [--package]      (BUILD: build/ by default)
#
# CTest runs it without --package (e2e_installed); CI runs it once with --package.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$source_dir/build
package=false
for a in "$@"; do
  case $a in
    --package) package=true ;;
    *) build=$(cd "$a" && pwd) ;;
  esac
done
cd "$source_dir"

# The run-time dependencies the package must name.
deb_depends=(libsdl2-2.0-0 libsndfile1 zlib1g librtmidi6 console-data)

work=$(mktemp -d "${TMPDIR:-/tmp}/vemo-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "check-install: $*" >&2
  exit 1
}
# Runs a checker that may say what is wrong and still exit 0: any output is a failure.
quiet() {
  local out
  out=$("$@" 2>&1) || fail "$1 failed: $(head -n 20 <<<"$out")"
  [ -z "$out" ] || fail "$1 says: $(head -n 20 <<<"$out")"
}

# --- The installed tree -------------------------------------------------------------------
root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
prefix=$root/usr
(cd "$root" && find . -type f | sed 's|^\./||' | sort) >"$work/installed.txt"
metainfo=share/metainfo/io.github.vemo_tracker.vemo.metainfo.xml
for f in bin/vemo bin/vemoplay share/applications/vemo.desktop share/mime/packages/vemo.xml \
  share/icons/hicolor/scalable/apps/vemo.svg "$metainfo" share/doc/vemo/VEMO.DOC \
  share/doc/vemo/README.md share/doc/vemo/copyright share/doc/vemo/changelog.gz \
  share/vemo/examples/arpeggio_street.vm2 share/vemo/examples/starter_tour.vm2; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
want=$(find examples/instruments -name '*.ins' | wc -l)
got=$(find "$prefix/share/vemo/instruments" -name '*.ins' | wc -l)
[ "$got" -eq "$want" ] || fail "$got starter instruments installed, $want in examples/instruments"
for p in "$prefix"/bin/*; do
  [ -f "$prefix/share/man/man1/$(basename "$p").1.gz" ] || fail "$(basename "$p") has no manual page"
done

# --- The installed programs, from another folder ------------------------------------------
# A folder of the user's with a song copied into it; the configuration and the recovery file go
# to a home of the check's own.
elsewhere=$work/elsewhere
home=$work/home
mkdir -p "$elsewhere" "$home"
cp "$prefix/share/vemo/examples/arpeggio_street.vm2" "$elsewhere/street.vm2"
cd "$elsewhere"
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_STATE_HOME=$home/.local/state
unset VEMO_FONT VEMO_CHIP VEMO_HEAP

version=$(sed -n 's/.*kVersion\[\] = "\(.*\)";/\1/p' "$(find "$source_dir/platform" -name version.h | head -n 1)")
[ "$("$prefix/bin/vemo" --version)" = "vemo $version" ] || fail "vemo --version: not vemo $version"
[ "$("$prefix/bin/vemoplay" --version)" = "vemoplay $version" ] || fail "vemoplay --version"

"$prefix/bin/vemoplay" street.vm2 --wav street.wav --no-progress 2>/dev/null ||
  fail "vemoplay street.vm2 --wav street.wav failed"
file street.wav | grep -q 'RIFF (little-endian) data, WAVE audio, Microsoft PCM, 16 bit, mono 48000 Hz' ||
  fail "street.wav: $(file street.wav)"
[ "$(stat -c %s street.wav)" -gt 1000000 ] || fail "street.wav holds almost nothing"

# vemobank: the installed starter instruments packed into a bank and listed back.
[ "$("$prefix/bin/vemobank" --version)" = "vemobank $version" ] || fail "vemobank --version"
"$prefix/bin/vemobank" pack starters.ibk "$prefix"/share/vemo/instruments/*.ins ||
  fail "vemobank pack of the starter instruments failed"
[ "$("$prefix/bin/vemobank" list starters.ibk | wc -l)" -eq 128 ] || fail "vemobank list starters.ibk"

# The tracker headless: the song named on the command line is loaded; the instrument requester
# opens in the installed starter instruments (no other folder holds them); the directories saved with Alt+C go to
# ~/.config/vemo/VEMO.cfg, not into the start folder.
cat >session.txt <<EOF
screen $elsewhere/loaded.txt
key alt+i
key alt+l
key enter
wait 200
screen $elsewhere/requester.txt
key esc
wait 100
key esc
key alt+c
key enter
type /my/songs
key enter
key up
key enter
key esc
key esc
EOF
"$prefix/bin/vemo" --headless --script session.txt street.vm2 >/dev/null 2>vemo.err ||
  fail "vemo --headless: $(cat vemo.err)"
sed -n 2p loaded.txt | grep -q '^L\[@E\]ngth          5' || fail "street.vm2 was not loaded: $(sed -n 2p loaded.txt)"
grep -q 'brass\.ins' requester.txt && grep -q 'bright_piano\.ins' requester.txt ||
  fail "the instrument requester does not show the starter instruments"
printf '/my/songs\r\n\r\n\r\n' | cmp -s - "$home/.config/vemo/VEMO.cfg" ||
  fail "VEMO.cfg in ~/.config/vemo: $(od -c "$home/.config/vemo/VEMO.cfg" 2>&1 | head -n 2)"
[ ! -e "$elsewhere/VEMO.cfg" ] || fail "VEMO.cfg was written into the start folder"
cd "$source_dir"

# --- The desktop files --------------------------------------------------------------------
quiet desktop-file-validate "$prefix/share/applications/vemo.desktop"
grep -qx 'Exec=vemo %f' "$prefix/share/applications/vemo.desktop" || fail "vemo.desktop: Exec"
grep -qx 'MimeType=application/x-vemo-song;' "$prefix/share/applications/vemo.desktop" ||
  fail "vemo.desktop: MimeType"
appstreamcli validate --no-net --pedantic "$prefix/$metainfo" >"$work/appstream.txt" 2>&1 ||
  fail "appstreamcli validate: $(cat "$work/appstream.txt")"
appstreamcli validate-tree --no-net "$root/usr" >"$work/appstream.txt" 2>&1 ||
  fail "appstreamcli validate-tree: $(cat "$work/appstream.txt")"
quiet xmllint --noout "$prefix/share/mime/packages/vemo.xml" "$prefix/$metainfo" \
  "$prefix/share/icons/hicolor/scalable/apps/vemo.svg"
# The release in the metainfo and the changelog is the programs' version.
grep -q "<release version=\"$version\"" "$prefix/$metainfo" || fail "metainfo: no release $version"
zcat "$prefix/share/doc/vemo/changelog.gz" | head -n 1 | grep -q "^vemo ($version)" ||
  fail "changelog: the latest entry is not $version"

# The song type through the MIME database of the prefix, by name (in any case, and the older
# layouts' extensions) and by the file's first bytes.
update-mime-database "$prefix/share/mime" >/dev/null 2>&1 || fail "update-mime-database failed"
types=$work/types
mkdir -p "$types"
for name in street.vm2 STREET.VM2 old.vm1 old.vm8 no-extension; do
  cp "$elsewhere/street.vm2" "$types/$name"
done
content_type() {
  XDG_DATA_DIRS=$1 gio info -a standard::content-type "$2" 2>/dev/null |
    sed -n 's/.*standard::content-type: //p'
}
[ "$(content_type /usr/share "$types/no-extension")" != application/x-vemo-song ] ||
  fail "the system already knows the song type: the check would prove nothing"
for f in "$types"/*; do
  t=$(content_type "$prefix/share:/usr/share" "$f")
  [ "$t" = application/x-vemo-song ] || fail "$(basename "$f") resolves to \"$t\""
done

# The pages as installed, linted in one folder, where each finds the pages it refers to.
mkdir -p "$work/man"
for page in "$prefix"/share/man/man1/*.1.gz; do
  zcat "$page" >"$work/man/$(basename "$page" .gz)"
done
(cd "$work/man" && quiet mandoc -Tlint ./*.1)

echo "check-install: the installed tree is complete and valid ($(du -sk "$root" | cut -f1) KB)"
$package || exit 0

# --- The Debian package -------------------------------------------------------------------
arch=$(dpkg --print-architecture)
deb=$build/vemo_${version}_$arch.deb
rm -f "$deb"
(cd "$build" && cpack -G DEB >"$work/cpack.txt" 2>&1) || fail "cpack: $(tail -n 20 "$work/cpack.txt")"
[ -f "$deb" ] || fail "cpack made no $(basename "$deb")"
dpkg-deb -I "$deb" >"$work/control.txt"
grep -q '^ Package: vemo$' "$work/control.txt" || fail "control: Package"
grep -q "^ Version: $version$" "$work/control.txt" || fail "control: Version"
grep -q "^ Architecture: $arch$" "$work/control.txt" || fail "control: Architecture"
grep -q '^ Section: sound$' "$work/control.txt" || fail "control: Section"
depends=$(sed -n 's/^ Depends: //p' "$work/control.txt")
for d in "${deb_depends[@]}"; do
  [[ ", $depends," == *", $d"[\ ,]* ]] || fail "Depends lacks $d: $depends"
done
# No maintainer scripts: the triggers of desktop-file-utils and shared-mime-info do their work.
if grep -Eq '\b(pre|post)(inst|rm)\b' "$work/control.txt"; then
  fail "the package has maintainer scripts"
fi
# The package holds what the installation holds, below /usr.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort >"$work/in-deb.txt"
diff "$work/installed.txt" "$work/in-deb.txt" >"$work/diff.txt" ||
  fail "the package and the installation differ: $(cat "$work/diff.txt")"
# lintian: no error (its warnings and notes are shown). As root it only adds a remark.
status=0
lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 || status=$?
grep -v 'running with root privileges' "$work/lintian.txt" || true
[ "$status" -eq 0 ] || fail "lintian reports errors (exit code $status)"
echo "check-install: $(basename "$deb") ($(stat -c %s "$deb") bytes) is complete; lintian reports no error"
