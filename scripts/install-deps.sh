#!/usr/bin/env bash
# Installs the Debian packages Pawlane needs:
#   install-deps.sh run          what building and running the app needs (`make run`)
#   install-deps.sh deb          that plus what building its Debian package adds (`make deb`)
#   install-deps.sh test         all that plus what the tests, benchmarks, fuzzing and
#                                the local backend add (`make test`)
#   install-deps.sh --list LIST  prints the packages of LIST, one a line
# Only the run list may ever reach a desktop that just wants the pets: the test
# list holds window managers, compositors, trays and a database server, each of
# which adds a login session or a service at boot.
set -euo pipefail

RUN_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins
  # Qt's Wayland platform plugin: the app's windows where no XWayland runs
  qt6-wayland
  nlohmann-json3-dev libcurl4-openssl-dev libplist-dev libicu-dev
  libxcb1-dev libxcb-randr0-dev libxcb-shape0-dev libxcb-shm0-dev libxcb-xfixes0-dev libxcb-xinput-dev
  fonts-dejavu-core fonts-noto-color-emoji
  libwayland-dev wayland-protocols libwayland-bin libxkbcommon-dev
)

# cpack's DEB generator: dpkg-shlibdeps for Depends, file to find the binaries.
DEB_PACKAGES=(dpkg-dev file)

TEST_PACKAGES=(
  git curl
  # test frameworks, benchmarks, the local backend (gateway and its database)
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libcpp-httplib-dev libssl-dev libpq-dev postgresql
  # private X servers and the tools that drive and look at them
  xvfb xauth xdotool x11-utils x11-xserver-utils imagemagick dbus dbus-x11
  # window managers, compositors and trays the desktop suites run the app under
  openbox xcompmgr tint2 xfwm4 xfce4-panel xfconf
  kwin-x11 metacity mutter fluxbox icewm i3-wm awesome bspwm herbstluftwm
  sway weston kwin-wayland xwayland waybar grim
  # KWin's fake-input protocol, for the synthetic pointer on KWin
  plasma-wayland-protocols
  # headless GNOME Shell (and native Wayland windows in it) for the helper extension
  gnome-shell
  # fuzzing (the runtime of the release's default clang), and the reference pet
  # the desktop benchmark compares against
  clang libclang-rt-dev oneko
  # checking the Debian package, and installing it into a clean chroot
  lintian desktop-file-utils appstream debootstrap
  # starting the app from its autostart entry as a session would
  dex
)

# Only where the release has them: compositors newer than Debian 12 (each suite
# that needs one is added to CTest only where it is installed), and trayer, which
# Debian unstable dropped in 2026 (the XEmbed tray suites then skip loudly there).
OPTIONAL_TEST_PACKAGES=(labwc wlr-randr trayer)

# The lists name programs and -dev packages only, never a runtime library, so the
# 64-bit time_t renames of Debian 13 (libfoo6 -> libfoo6t64) do not reach them;
# the same names install on Debian 12, 13 and unstable.

# Node for the client compatibility suite: Debian's own unless a node (with its
# npm, as NodeSource ships it) is already there; Debian's npm would conflict with it.
command -v node >/dev/null || TEST_PACKAGES+=(nodejs)
command -v npm >/dev/null || TEST_PACKAGES+=(npm)

usage() { echo "usage: $0 [--list] run|deb|test" >&2; exit 2; }

list_only=""
optional=()
if [ "${1:-}" = "--list" ]; then list_only=yes; shift; fi
case "${1:-}" in
  run) PACKAGES=("${RUN_PACKAGES[@]}") ;;
  deb) PACKAGES=("${RUN_PACKAGES[@]}" "${DEB_PACKAGES[@]}") ;;
  test) PACKAGES=("${RUN_PACKAGES[@]}" "${DEB_PACKAGES[@]}" "${TEST_PACKAGES[@]}")
        optional=("${OPTIONAL_TEST_PACKAGES[@]}") ;;
  *) usage ;;
esac
[ $# -eq 1 ] || usage

if [ -n "$list_only" ]; then
  printf '%s\n' "${PACKAGES[@]}"
  exit 0
fi

installed() {
  local status
  status=$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true)
  [[ "$status" == *"install ok installed"* ]]
}
# Optional packages this release's package lists know and that are not installed.
wanted_optional() {
  local p candidate
  for p in "${optional[@]}"; do
    installed "$p" && continue
    # A package only named by others, or dropped, has no candidate.
    candidate=$(apt-cache policy "$p" 2>/dev/null | awk '/Candidate:/ { print $2 }')
    [ -n "$candidate" ] && [ "$candidate" != "(none)" ] && echo "$p"
  done
  return 0
}

missing=()
for p in "${PACKAGES[@]}"; do installed "$p" || missing+=("$p"); done
mapfile -t extra < <(wanted_optional)
[ ${#missing[@]} -eq 0 ] && [ ${#extra[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]} ${extra[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null; then sudo="sudo"; else
    echo "Please install as root: apt-get install --no-install-recommends ${missing[*]} ${extra[*]}" >&2; exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
# Fresh lists may know an optional package the old ones did not.
mapfile -t extra < <(wanted_optional)
# exec: nothing of this file is read after the install, however long it takes.
exec $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" "${extra[@]}"
