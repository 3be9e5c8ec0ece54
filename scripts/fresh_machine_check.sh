#!/usr/bin/env bash
# The program on a clean Debian 12, as a new user and a packager meet it: a minimal Debian root
# (debootstrap) gets a copy of this checkout, where the README's run command builds the program
# (up to where the window would open) and its package command builds the Debian package; a
# second clean root installs that package with apt, and the installed program starts there
# under Xvfb, as a desktop user, converts a clip on its console and reports, with the fonts the
# package brought, the files it found and that every label of its main window shows its whole
# text. Needs root rights (chroot, mounts) and debootstrap; without them it says so and skips.
# Usage: scripts/fresh_machine_check.sh [folder for the roots, build-fresh/ by default]
set -euo pipefail
cd "$(dirname "$0")/.."
checkout=$(pwd)
work=$(realpath -m "${1:-build-fresh}")
suite=bookworm
mirror=${VELMORA_DEBIAN_MIRROR:-http://deb.debian.org/debian}
security=${VELMORA_DEBIAN_SECURITY:-http://deb.debian.org/debian-security}

skip() {
  echo "fresh-machine check: skipped: $*"
  exit 0
}
fail() {
  echo "fresh-machine check: $*" >&2
  exit 1
}
[ "$(id -u)" -eq 0 ] || skip "making a Debian root needs root rights"
command -v debootstrap >/dev/null || skip "debootstrap is not installed"

start=$(date +%s)
mounted=()
cleanup() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -l "${mounted[i]}" 2>/dev/null || true
  done
}
trap cleanup EXIT

# Enters `root` with the kernel's file systems and the host's name service.
enter() {
  local root=$1
  shift
  for fs in proc dev dev/pts; do
    if ! mountpoint -q "$root/$fs"; then
      case $fs in
        proc) mount -t proc proc "$root/proc" ;;
        *) mount --bind "/$fs" "$root/$fs" ;;
      esac
      mounted+=("$root/$fs")
    fi
  done
  cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
  chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}

leave() {
  local root=$1
  for fs in dev/pts dev proc; do
    umount -l "$root/$fs" 2>/dev/null || true
  done
}

# Removes a folder of roots, never what may still be mounted inside it (a bound /dev).
remove_roots() {
  local folder mount
  for folder in "$@"; do
    awk -v top="$folder/" 'index($2, top) == 1 { print $2 }' /proc/mounts | sort -r | while read -r mount; do
      umount -l "$mount"
    done
    rm -rf --one-file-system "$folder"
  done
}

remove_roots "$work"
mkdir -p "$work"
echo "fresh-machine check: a minimal Debian 12 root in $work"
debootstrap --variant=minbase "$suite" "$work/clean" "$mirror" >"$work/debootstrap.log" 2>&1 ||
  { tail -20 "$work/debootstrap.log" >&2; fail "debootstrap failed"; }
cat >"$work/clean/etc/apt/sources.list" <<EOF
deb $mirror $suite main
deb $mirror $suite-updates main
deb $security $suite-security main
EOF
# The second root starts as clean as the first.
cp -a "$work/clean" "$work/desktop"
builder=$work/clean

# 1. The checkout, copied as git sees it (tracked files and new ones, none that are ignored).
mkdir -p "$builder/home/user/velmora"
git ls-files -z --cached --others --exclude-standard |
  tar --null -T - -cf - | tar -xf - -C "$builder/home/user/velmora"

# 2. The README's run command, up to where the window would open, and its package command.
echo "fresh-machine check: ./run.sh --build-only"
enter "$builder" /bin/bash -c 'cd /home/user/velmora && ./run.sh --build-only' >"$work/run.log" 2>&1 ||
  { tail -30 "$work/run.log" >&2; fail "./run.sh did not build on a clean Debian 12"; }
[ -x "$builder/home/user/velmora/build-run/bin/velmora3gp" ] || fail "./run.sh built no velmora3gp"
echo "fresh-machine check: scripts/package.sh"
enter "$builder" /bin/bash -c 'cd /home/user/velmora && scripts/package.sh' >"$work/package.log" 2>&1 ||
  { tail -30 "$work/package.log" >&2; fail "scripts/package.sh did not build the package"; }
debs=("$builder"/home/user/velmora/build-package/velmora3gp_*.deb)
[ -f "${debs[0]}" ] || fail "scripts/package.sh wrote no package"
leave "$builder"

# 3. The package, installed with apt into the second clean root as a user installs it; Xvfb
#    stands in for the desktop's display.
desktop=$work/desktop
cp "${debs[0]}" "$desktop/tmp/"
deb=/tmp/$(basename "${debs[0]}")
echo "fresh-machine check: apt-get install $deb"
enter "$desktop" /bin/bash -c "apt-get update -qq && apt-get install -y -qq $deb" >"$work/install.log" 2>&1 ||
  { tail -30 "$work/install.log" >&2; fail "apt could not install the package"; }
enter "$desktop" /bin/bash -c "apt-get install -y -qq --no-install-recommends xvfb xauth" >>"$work/install.log" 2>&1 ||
  { tail -30 "$work/install.log" >&2; fail "apt could not install Xvfb"; }
enter "$desktop" useradd -m desk

# A clip to convert and to add to the window's list, made by this build's clip maker.
clip=
if [ -x "$checkout/build/bin/velmora_make_clip" ]; then
  "$checkout/build/bin/velmora_make_clip" avi "$desktop/home/desk/clip.avi" 1 >/dev/null
  chown --reference="$desktop/home/desk" "$desktop/home/desk/clip.avi"
  clip=/home/desk/clip.avi
fi

as_desk() {
  enter "$desktop" /usr/sbin/runuser -u desk -- /usr/bin/env HOME=/home/desk LANG=C.UTF-8 "$@"
}
if [ -n "$clip" ]; then
  as_desk /usr/bin/velmora-engine -i "$clip" -vcodec h263 -s 176x144 -r 15 -acodec amr_nb -ar 8000 -ac 1 \
    /home/desk/clip.3gp >"$work/engine.log" 2>&1 ||
    { tail -20 "$work/engine.log" >&2; fail "the installed velmora-engine did not convert a clip"; }
fi
as_desk /usr/bin/xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/env VELMORA3GP_REPORT=quit \
  /usr/bin/timeout 120 /usr/bin/velmora3gp $clip >"$work/report.txt" 2>"$work/window.log" ||
  { cat "$work/window.log" >&2; fail "the installed velmora3gp did not start and close under Xvfb"; }
# File names in Chinese or Japanese need a font that has their characters: the package
# recommends one, and apt installs what a package recommends.
cjk=$(enter "$desktop" /usr/bin/fc-list ':lang=ja' family 2>/dev/null | head -1)
leave "$desktop"
[ -n "$cjk" ] || fail "no font for Japanese file names came with the package"

expected=("assets /usr/share/velmora3gp/" "skin loaded" "help /usr/share/velmora3gp/help/overview.htm found" "end")
[ -n "$clip" ] && expected+=("row $clip")
for line in "${expected[@]}"; do
  grep -qxF "$line" "$work/report.txt" || { cat "$work/report.txt" >&2; fail "the report lacks '$line'"; }
done
grep -qx "font DejaVu Sans Condensed" "$work/report.txt" ||
  { cat "$work/report.txt" >&2; fail "the window is not drawn in the font the package brings"; }
if grep '^cut ' "$work/report.txt" >&2; then
  fail "labels of the main window do not show their whole text (above)"
fi
remove_roots "$work/clean" "$work/desktop"
echo "fresh-machine check passed in $(($(date +%s) - start)) s: built, packaged, installed and started on a clean Debian 12"
