#!/usr/bin/env bash
# The package as a user gets it: installed with apt into a clean minimal chroot of
# the release it was built on, with nothing else of Qt in it, the app started on
# a private Xvfb must draw its pets; then in a headless sway session without
# XWayland the layer-shell strip suite runs against the installed binary, where
# "Design My Pet…" must open a native window (Qt's Wayland plugin comes with the
# package).
#   check_clean_install.sh debian12|debian13|unstable|host <pawlane_*.deb or its folder> <build dir>
# The build dir gives the suite's test client. Needs root and debootstrap: a loud
# skip (exit 77) without them, a failure under CI=true.
set -euo pipefail

release=${1:?usage: check_clean_install.sh RELEASE DEB BUILD_DIR}
deb=${2:?no package}
[ -d "$deb" ] && deb=$(ls "$deb"/pawlane_*.deb 2>/dev/null | head -1)
deb=$(realpath "${deb:-none}" 2>/dev/null || echo none)
build=$(realpath "${3:?no build dir}")
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$source_dir/scripts/chroot-lib.sh"

cannot() {
  if [ "${CI:-}" = true ]; then
    echo "******** FAILED: the clean install ($release) cannot run on CI: $* ********" >&2
    exit 1
  fi
  echo "******** SKIPPED the clean install ($release): $* ********" >&2
  exit 77
}
fail() { echo "FAIL: clean install ($release): $*" >&2; exit 1; }
step() { echo "== clean $release: $* ($((SECONDS))s)"; }

[ "$(id -u)" -eq 0 ] || cannot "it needs root (debootstrap, chroot, mounts)"
[ -f "$deb" ] || fail "no package at $2"
suite=$(release_suite "$release") || { echo "unknown release $release" >&2; exit 2; }
command -v python3 >/dev/null || cannot "python3 reads the screen"

tar=$(base_tar "$suite")
dir=$(mktemp -d /var/tmp/pawlane-clean.XXXXXX)
cleanup() {
  kill_chroot_processes "$dir"
  unmount_all
  [ -n "${KEEP:-}" ] || rm -rf --one-file-system "$dir"
}
trap cleanup EXIT
step "unpacking the bare $suite"
tar -C "$dir" -xf "$tar"
configure_chroot "$dir"
mount_chroot "$dir"
cp "$deb" "$dir/tmp/pawlane.deb"

step "apt install ./$(basename "$deb"), with what it recommends, as apt does by default"
in_chroot "$dir" apt-get update -qq >/dev/null
in_chroot "$dir" apt-get install -y -qq -o APT::Install-Recommends=true /tmp/pawlane.deb >"$dir/tmp/apt.log" 2>&1 ||
  { tail -20 "$dir/tmp/apt.log"; fail "the package does not install"; }
qt=$(in_chroot "$dir" dpkg-query -W -f '${db:Status-Abbrev} ${Package}\n' 'libqt6*' 'qt6-*' | awk '$1 == "ii" { print $2 }' | tr '\n' ' ')
echo "Qt brought by the package: $qt"
plugins=$(in_chroot "$dir" sh -c 'ls /usr/lib/*/qt6/plugins/platforms/')
for p in libqxcb.so libqwayland.so; do
  # Qt 6.8 and later name the Wayland plugin libqwayland.so, earlier ones libqwayland-generic.so.
  printf '%s\n' $plugins | grep -q "^${p%.so}" || fail "no $p among Qt's platform plugins: $plugins"
done

step "the installed app on a private Xvfb"
in_chroot "$dir" apt-get install -y -qq xvfb xauth >"$dir/tmp/apt-xvfb.log" 2>&1 || { tail "$dir/tmp/apt-xvfb.log"; fail "xvfb"; }
in_chroot "$dir" apt-get install -y -qq sway grim dbus-daemon >"$dir/tmp/apt-sway.log" 2>&1 ||
  in_chroot "$dir" apt-get install -y -qq sway grim dbus >"$dir/tmp/apt-sway.log" 2>&1 ||
  { tail "$dir/tmp/apt-sway.log"; fail "sway"; }
# From here on a network of its own: an X display's abstract socket is then the
# chroot's alone, not one of the host's servers answering by the same number.
chroot_prefix=(unshare --net)
mkdir -p "$dir/tmp/fb" "$dir/tmp/home"
# The X server is the test's, not the package's; the app runs as a user would.
# -noreset: the app's first look at the display is a connection of its own, and
# a server left by its last client resets, refusing Qt's connection meanwhile.
in_chroot "$dir" sh -c 'Xvfb -displayfd 3 -screen 0 1280x800x24 -br -nolisten tcp -noreset -fbdir /tmp/fb 3>/tmp/display 2>/tmp/xvfb.log &
  for i in $(seq 100); do [ -s /tmp/display ] && break; sleep 0.1; done
  HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/home PAWLANE_TRACE=1 QT_DEBUG_PLUGINS=${QT_DEBUG_PLUGINS:-} DISPLAY=:$(cat /tmp/display) setsid pawlane >/tmp/app.log 2>&1 &
  echo $! >/tmp/app.pid'
# Pixels that are not the black root in the bottom 120 rows, and above them.
count() {
  python3 - "$dir/tmp/fb/Xvfb_screen0" <<'PY'
import struct, sys
d = open(sys.argv[1], 'rb').read()
header = struct.unpack('>25I', d[:100])
size, width, height, bpp, stride, ncolors = header[0], header[4], header[5], header[11], header[12], header[19]
start = size + ncolors * 12
def lit(rows):
    n = 0
    for y in rows:
        line = d[start + y * stride:start + y * stride + width * bpp // 8]
        n += sum(1 for x in range(0, len(line), 4) if line[x:x + 3] != b'\0\0\0')
    return n
print(lit(range(height - 120, height)), lit(range(0, height - 120)))
PY
}
drawn=0 above=0
for _ in $(seq 60); do
  read -r drawn above < <(count) || true
  [ "${drawn:-0}" -gt 300 ] && break
  sleep 0.25
done
[ "${drawn:-0}" -gt 300 ] || { cat "$dir/tmp/app.log"; fail "no pets drawn on the bottom edge ($drawn pixels)"; }
echo "ok   pets drawn on the bottom edge ($drawn pixels; $above above the band)"
[ "${above:-1}" = 0 ] || fail "$above pixels drawn above the band"
kill "$(cat "$dir/tmp/app.pid")" 2>/dev/null || true

step "the installed app on a headless sway without XWayland"
mkdir -p "$dir/tmp/suite"
cp "$source_dir"/tests/desktop/{run_layer_strip_tests.sh,headless_sway.sh,headless_kwin.sh,headless_labwc.sh} "$dir/tmp/suite/"
cp "$build/tests/desktop/wayland_client" "$build/tests/desktop/kwin_shot" "$dir/tmp/suite/"
in_chroot "$dir" /tmp/suite/run_layer_strip_tests.sh sway /usr/bin/pawlane \
  /tmp/suite/wayland_client /tmp/suite/kwin_shot 1 || fail "the layer-shell strip suite against the installed app"
step "passed"
