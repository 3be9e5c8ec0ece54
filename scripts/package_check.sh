#!/usr/bin/env bash
# Builds the Debian package and checks it from an unpacked copy (dpkg-deb -x), as apt would lay
# it out: the console engine converts a clip, the window starts, finds its skin and help pages,
# adds a file named on its command line and closes, and writes nothing beside itself; the menu
# entry, the AppStream file and both manual pages pass their checkers.
# Usage: scripts/package_check.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(realpath "${1:-build}")
app_id=org.example.velmora.Velmora3GP

fail() {
  echo "package check: $*" >&2
  exit 1
}

rm -f "$build_dir"/velmora3gp_*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
debs=("$build_dir"/velmora3gp_*.deb)
[ -f "${debs[0]}" ] || fail "cpack wrote no velmora3gp_*.deb"
deb=${debs[0]}

work=$(realpath "$(mktemp -d)")
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
usr=$work/root/usr
mkdir -m 0700 "$work/runtime"

for f in bin/velmora3gp bin/velmora-engine share/velmora3gp/plumcrest.smf \
    share/velmora3gp/help/overview.htm share/velmora3gp/profiles.ini share/velmora3gp/link.ini \
    share/velmora3gp/Version.ini share/velmora3gp/back.bmp share/velmora3gp/DefaulImage.bmp \
    share/velmora3gp/ScreenBackground.bmp share/applications/$app_id.desktop \
    share/metainfo/$app_id.metainfo.xml share/icons/hicolor/scalable/apps/$app_id.svg \
    share/icons/hicolor/48x48/apps/$app_id.png share/icons/hicolor/128x128/apps/$app_id.png \
    share/icons/hicolor/256x256/apps/$app_id.png share/man/man1/velmora-engine.1.gz \
    share/man/man1/velmora3gp.1.gz share/doc/velmora3gp/copyright; do
  [ -s "$usr/$f" ] || fail "the package lacks /usr/$f"
done
# Each PNG icon is as large as the folder it sits in says (width and height from its header).
for side in 48 128 256; do
  read -r -a b < <(od -An -tu1 -j16 -N8 "$usr/share/icons/hicolor/${side}x${side}/apps/$app_id.png")
  width=$(( (b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3] ))
  height=$(( (b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7] ))
  [ "$width" = "$side" ] && [ "$height" = "$side" ] || fail "the ${side}x${side} icon is ${width}x${height}"
done
dpkg-deb -f "$deb" Depends | grep -q 'libavcodec-extra59' || fail "Depends lacks libavcodec-extra59"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "Depends lacks the Qt libraries (shlibdeps)"
dpkg-deb -f "$deb" Depends | grep -q 'libass9' || fail "Depends lacks libass9 (subtitles, shlibdeps)"
dpkg-deb -f "$deb" Depends | grep -q 'libebur128' || fail "Depends lacks libebur128 (phone loudness, shlibdeps)"
dpkg-deb -f "$deb" Depends | grep -q 'fonts-dejavu-extra' || fail "Depends lacks fonts-dejavu-extra (the window's font)"
dpkg-deb -f "$deb" Recommends | grep -q 'fonts-wqy-microhei' || fail "Recommends lacks a CJK font"
[ "$(dpkg-deb -f "$deb" Section)" = video ] || fail "section is not video"

before=$(cd "$work/root" && find . | sort)

# The console engine, from the unpacked tree, on a clip the tests' clip maker writes.
"$build_dir/bin/velmora_make_clip" avi "$work/clip.avi" 1
TMPDIR=$work "$usr/bin/velmora-engine" -i "$work/clip.avi" -vcodec h263 -s 176x144 -r 15 \
  -acodec amr_nb -ar 8000 -ac 1 "$work/clip.3gp" 2>"$work/engine.log" \
  || { cat "$work/engine.log" >&2; fail "the unpacked velmora-engine did not convert the clip"; }
info=$(mediainfo --Inform='Video;%Format%' "$work/clip.3gp")
[ "$info" = H.263 ] || fail "the converted clip's video is '$info', not H.263"
info=$(mediainfo --Inform='Audio;%Format%' "$work/clip.3gp")
[ "$info" = AMR ] || fail "the converted clip's audio is '$info', not AMR"

# The window, from the unpacked tree: its report says where it found its files and what it added.
env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" \
  HOME="$work" TMPDIR="$work" VELMORA3GP_REPORT=quit MJPEG_VERBOSITY=-1 \
  timeout 120 "$usr/bin/velmora3gp" "$work/clip.avi" >"$work/report.txt" 2>"$work/window.log" \
  || { cat "$work/window.log" >&2; fail "the unpacked velmora3gp did not start and close"; }
for line in "assets $usr/share/velmora3gp/" "skin loaded" \
    "help $usr/share/velmora3gp/help/overview.htm found" "row $work/clip.avi" "end"; do
  grep -qxF "$line" "$work/report.txt" || { cat "$work/report.txt" >&2; fail "the window's report lacks '$line'"; }
done
[ -s "$work/config/Velmora3GP/Settings.ini" ] || fail "the window wrote no Settings.ini in the user's folder"
after=$(cd "$work/root" && find . | sort)
[ "$before" = "$after" ] || fail "the programs wrote into their installed tree: $(diff <(echo "$before") <(echo "$after") || true)"

# The desktop's files and the manual pages.
# lintian as a packager runs it: no warning or error, and no hardening or spelling tag of any
# level (what it overrides is justified in resources/debian/lintian-overrides).
lintian -I -E --pedantic --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>/dev/null || true
if grep -E '^[EW]: |hardening-|spelling-' "$work/lintian.log" >&2; then
  fail "lintian found the tags above"
fi

desktop-file-validate "$usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net "$usr/share/metainfo/$app_id.metainfo.xml" >"$work/appstream.log" \
  || { cat "$work/appstream.log" >&2; fail "appstreamcli validate failed"; }
for page in velmora-engine velmora3gp; do
  MANWIDTH=80 man --warnings -E UTF-8 -l "$usr/share/man/man1/$page.1.gz" >"$work/$page.txt" 2>"$work/$page.err"
  [ ! -s "$work/$page.err" ] || { cat "$work/$page.err" >&2; fail "man reports problems in $page(1)"; }
  grep -q '^EXIT STATUS' "$work/$page.txt" || fail "$page(1) has no EXIT STATUS section"
done
for group in "Main options" "Video options" "Advanced Video options" "Audio options" \
    "Advanced Audio options" "Audio/Video grab options" "Advanced options"; do
  grep -q "^   $group\$" "$work/velmora-engine.txt" || fail "velmora-engine(1) lacks the group '$group'"
done
grep -q -- '-acodec codec' "$work/velmora-engine.txt" || fail "velmora-engine(1) lacks -acodec"

echo "package check passed: $(basename "$deb")"
