#!/usr/bin/env bash
# Builds the Debian package from an existing build tree and checks it: lintian,
# both desktop entries, the AppStream metainfo, the packaged layout; then, as root,
# installs it, runs the installed binary, and removes it leaving nothing behind.
# Usage: check_package.sh BUILD_DIR. Exit 77 = install step skipped (not root).
set -euo pipefail

build=$(cd "${1:?usage: check_package.sh BUILD_DIR}" && pwd)
source=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
SIZES=(16 22 24 32 48 64 128 256 512)
work=$(mktemp -d)
installed_here=""
cleanup() {
  if [ -n "$installed_here" ]; then dpkg -r pawlane >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $* ($((SECONDS))s)"; }
# Width and height of a PNG, from its header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print ($3*256+$4) "x" ($7*256+$8) }'; }

# No display: everything below must work on a bare CI machine.
unset DISPLAY WAYLAND_DISPLAY
export LC_ALL=C.UTF-8

step "building the package"
rm -f "$build"/pawlane_*.deb
(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
debs=("$build"/pawlane_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one pawlane_*.deb in $build"
deb=${debs[0]}
echo "$(basename "$deb"): $(du -k "$deb" | cut -f1) KiB"

step "lintian"
# Errors and warnings fail the check, and so does any hardening note among the
# infos; what it still reports is explained in docs/packaging.md.
lintian --fail-on error,warning --info --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 \
  || { cat "$work/lintian.log"; fail "lintian reports errors or warnings"; }
cat "$work/lintian.log"
if grep -E '^[A-Z]: pawlane: hardening-' "$work/lintian.log"; then
  fail "the binary lacks Debian's hardening flags"
fi

step "package fields and layout"
dpkg-deb -f "$deb" Package Version Section Depends Recommends Suggests Homepage
for field in Depends Recommends Section Homepage Maintainer Description; do
  [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "empty control field $field"
done
# libcurl is opened at the first request, so dpkg-shlibdeps cannot see it.
dpkg-deb -f "$deb" Depends | tr ',' '\n' | grep -Eq '^ *libcurl4(t64)?( |$)' || fail "Depends lacks libcurl4"
dpkg-deb -f "$deb" Recommends | tr ',' '\n' | grep -Eq '^ *qt6-wayland( |$)' || fail "Recommends lacks qt6-wayland"
if dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'postinst|prerm|postrm|preinst'; then
  fail "maintainer scripts found; the icon cache and desktop database update through triggers"
fi
root="$work/root"
dpkg-deb -x "$deb" "$root"
expected=(
  usr/bin/pawlane
  usr/share/applications/pawlane.desktop
  usr/share/pawlane/pawlane-autostart.desktop
  usr/share/metainfo/com.quillo.pawlane.metainfo.xml
  usr/share/man/man1/pawlane.1.gz
  usr/share/doc/pawlane/copyright
  usr/share/doc/pawlane/changelog.gz
  usr/share/gnome-shell/extensions/pawlane-helper@pawlane.quillo.com/metadata.json
  usr/share/gnome-shell/extensions/pawlane-helper@pawlane.quillo.com/extension.js
)
for s in "${SIZES[@]}"; do expected+=("usr/share/icons/hicolor/${s}x${s}/apps/pawlane.png"); done
for f in "${expected[@]}"; do [ -f "$root/$f" ] || fail "package lacks /$f"; done
for s in "${SIZES[@]}"; do
  got=$(png_size "$root/usr/share/icons/hicolor/${s}x${s}/apps/pawlane.png")
  [ "$got" = "${s}x${s}" ] || fail "hicolor ${s}x${s} icon is $got"
done
# The GNOME Shell helper is the one the GNOME it was built for loads (set by
# hand, else this system's or its release's), the ES-module one for GNOME 48
# where there is none: a shell refuses an extension whose list lacks its version.
gnome=$(sed -n 's/^PAWLANE_GNOME_SHELL:STRING=//p' "$build/CMakeCache.txt")
[ -n "$gnome" ] || gnome=$(gnome-shell --version 2>/dev/null | sed -n 's/^GNOME Shell \([0-9]*\).*/\1/p' || true)
[ -n "$gnome" ] || gnome=$(apt-cache policy gnome-shell 2>/dev/null | sed -n 's/^ *Candidate: \([0-9]*:\)\{0,1\}\([0-9]*\)\..*/\2/p' || true)
helper="$root/usr/share/gnome-shell/extensions/pawlane-helper@pawlane.quillo.com"
grep -q "\"${gnome:-48}\"" "$helper/metadata.json" || fail "the GNOME Shell helper does not list GNOME ${gnome:-48}"
if readelf -S "$root/usr/bin/pawlane" | grep -q '\.debug_info'; then fail "/usr/bin/pawlane is not stripped"; fi
# Linked, they and what they pull in would be mapped by every start, signed in or not.
if readelf -d "$root/usr/bin/pawlane" | grep -E 'NEEDED.*(libcurl|libcrypto|libssl)'; then
  fail "/usr/bin/pawlane links libcurl or OpenSSL; they are to be opened at the first request"
fi

step "licence"
# The copyright file quotes LICENSE word for word, below its copyright line.
grep -qx 'License: Expat' "$root/usr/share/doc/pawlane/copyright" || fail "copyright file names no Expat (MIT) licence"
sed -n '/^Copyright/,$p' "$source/LICENSE" | tail -n +2 | sed '/./,$!d' >"$work/licence.want"
sed -n '/^ Permission is hereby granted/,$p' "$root/usr/share/doc/pawlane/copyright" \
  | sed -e 's/^ \.$//' -e 's/^ //' >"$work/licence.got"
diff -u "$work/licence.want" "$work/licence.got" || fail "copyright file does not quote LICENSE"
grep -q '<project_license>MIT</project_license>' "$root/usr/share/metainfo/com.quillo.pawlane.metainfo.xml" \
  || fail "metainfo lacks project_license MIT"

step "desktop entries and metainfo"
desktop-file-validate "$root/usr/share/applications/pawlane.desktop" "$root/usr/share/pawlane/pawlane-autostart.desktop"
grep -qx 'MimeType=x-scheme-handler/pawlane;' "$root/usr/share/applications/pawlane.desktop" || fail "no pawlane URL scheme"
grep -qx 'Name=Show Pets' "$root/usr/share/applications/pawlane.desktop" || fail "no Show Pets action"
grep -qx 'Exec=pawlane --show-pets' "$root/usr/share/applications/pawlane.desktop" || fail "the Show Pets action does not pass --show-pets"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/com.quillo.pawlane.metainfo.xml"
zcat "$root/usr/share/man/man1/pawlane.1.gz" >"$work/pawlane.1"
for v in PAWLANE_TRACE PAWLANE_STRIP PAWLANE_SUPABASE_URL PAWLANE_SUPABASE_KEY QT_SCALE_FACTOR helper@pawlane.quillo.com; do
  grep -q "$v" "$work/pawlane.1" || fail "man page does not document $v"
done

step "install"
if [ "$(id -u)" -ne 0 ]; then
  if [ "${CI:-}" = "true" ]; then fail "the install step needs root on CI"; fi
  echo "SKIPPED: installing the package needs root (dpkg -i); run as root to check it"
  exit 77
fi
# A package left installed by an interrupted run is simply replaced.
installed_here=yes
dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }
dpkg -L pawlane >"$work/files"
for f in "${expected[@]}"; do grep -qx "/$f" "$work/files" || fail "dpkg -L lacks /$f"; done

step "installed binary"
/usr/bin/pawlane --selftest >"$work/selftest.log" 2>&1 || { cat "$work/selftest.log"; fail "installed --selftest"; }
echo "installed --selftest passed ($(wc -l <"$work/selftest.log") lines)"
/usr/bin/pawlane --make-icon "$work/icons" >/dev/null
for name in 16x16 16x16@2x 32x32 32x32@2x 128x128 128x128@2x 256x256 256x256@2x 512x512 512x512@2x; do
  [ -s "$work/icons/icon_$name.png" ] || fail "installed --make-icon wrote no icon_$name.png"
done
for s in "${SIZES[@]}"; do
  [ -f "/usr/share/icons/hicolor/${s}x${s}/apps/pawlane.png" ] || fail "hicolor ${s}x${s} not installed"
done

step "remove"
dpkg -r pawlane >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -r"; }
installed_here=""
status=$(dpkg-query -W -f='${db:Status-Status}' pawlane 2>/dev/null || true)
[ -z "$status" ] || [ "$status" = "not-installed" ] || fail "package left in state '$status'"
left=0
while read -r f; do
  if [ -f "$f" ] || [ -L "$f" ]; then echo "left behind: $f" >&2; left=1; fi
done <"$work/files"
for d in /usr/share/pawlane /usr/share/doc/pawlane /usr/share/gnome-shell/extensions/pawlane-helper@pawlane.quillo.com; do
  if [ -e "$d" ]; then echo "left behind: $d" >&2; left=1; fi
done
[ $left -eq 0 ] || fail "files of the package left after dpkg -r"

step "package checked"
