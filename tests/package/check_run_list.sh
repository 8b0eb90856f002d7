#!/usr/bin/env bash
# The run list of install-deps.sh (what `make run` installs on a desktop that only
# wants the pets) must name nothing of the test bench: no window manager,
# compositor, tray, database, fuzzer, test framework or packaging tool, and
# nothing the test list names. With apt's package lists at hand it also resolves
# the run list onto a bare system and checks that no window manager, compositor,
# tray or database server comes along as a dependency.
# Usage: check_run_list.sh [INSTALL_DEPS_SCRIPT]
set -euo pipefail

script=${1:-$(dirname "${BASH_SOURCE[0]}")/../../scripts/install-deps.sh}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
bad() { echo "FAIL: $*" >&2; failed=1; }

"$script" --list run >"$work/run"
"$script" --list test >"$work/test"
[ -s "$work/run" ] || { echo "FAIL: empty run list" >&2; exit 1; }
echo "run list: $(wc -l <"$work/run") packages named"

# Family, whether a dependency of the run list may be one, and the names (shell
# patterns). Test frameworks and packaging tools are fine as dependencies:
# build-essential itself brings dpkg-dev.
FAMILIES=(
  "window manager|no|openbox fluxbox icewm i3 i3-wm awesome bspwm herbstluftwm xfwm4 metacity mutter kwin-x11 kwin-wayland kwin-common *-wm *windowmanager*"
  "compositor|no|sway weston xwayland xcompmgr picom compton labwc wayfire gnome-shell"
  "tray or panel|no|tint2 trayer stalonetray xfce4-panel waybar polybar lxpanel plasma-workspace"
  "database|no|postgresql postgresql-[0-9]* postgresql-client* libpq-dev mariadb-* mysql-*"
  "fuzzer|no|clang clang-[0-9]* libclang-rt-* afl++ honggfuzz libfuzzer-*"
  "test framework or test tool|yes|googletest libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev xvfb xdotool oneko imagemagick nodejs npm"
  "packaging tool|yes|lintian dpkg-dev debhelper devscripts desktop-file-utils appstream"
)

# family_of NAME [only-those-forbidden-as-dependencies]: sets family to the family
# NAME is in, or to nothing (no subshell: it runs for every dependency).
family_of() {
  local name=$1 deps_only=${2:-} entry as_dep patterns p
  for entry in "${FAMILIES[@]}"; do
    IFS='|' read -r family as_dep patterns <<<"$entry"
    [ -n "$deps_only" ] && [ "$as_dep" = yes ] && continue
    for p in $patterns; do
      if [[ $name == $p ]]; then return; fi
    done
  done
  family=""
}

set -f  # the patterns above are globs for [[ ]], not for the file system
while read -r p; do
  family_of "$p"
  [ -z "$family" ] || bad "the run list names $p, a $family the tests use"
done <"$work/run"
set +f

# The test list is the run list plus the bench's own, so what the bench names is
# test-only by definition: a name that shows twice is in both (or doubled).
doubled=$(sort "$work/test" | uniq -d)
[ -z "$doubled" ] || bad "named in the run list and again by the test bench: $(echo $doubled)"

# Dependencies: the run list installed onto a system with nothing on it.
if ! apt-cache show cmake >/dev/null 2>&1; then
  if [ "${CI:-}" = "true" ]; then echo "FAIL: apt has no package lists (apt-get update)" >&2; exit 1; fi
  echo "dependencies not checked: apt has no package lists (run apt-get update)"
else
  : >"$work/empty-status"
  apt-get -s -o Dir::State::status="$work/empty-status" -o Debug::NoLocking=1 \
    install --no-install-recommends $(cat "$work/run") >"$work/sim" 2>&1 \
    || { cat "$work/sim" >&2; echo "FAIL: apt cannot resolve the run list" >&2; exit 1; }
  sed -n 's/^Inst \([^ ]*\) .*/\1/p' "$work/sim" >"$work/closure"
  echo "with dependencies: $(wc -l <"$work/closure") packages onto an empty system"
  set -f
  while read -r p; do
    family_of "$p" deps-only
    [ -z "$family" ] || bad "the run list pulls in $p, a $family"
  done <"$work/closure"
  set +f
  # Anything that registers itself as a session's window manager or display
  # manager, whatever its name.
  apt-cache show --no-all-versions $(cat "$work/closure") 2>/dev/null \
    | awk '/^Package:/ { pkg = $2 } /^Provides:.*x-(window|session|display)-manager/ { print pkg }' \
    | sort -u >"$work/managers"
  while read -r p; do bad "the run list pulls in $p, which provides a window, session or display manager"; done <"$work/managers"
fi

[ $failed -eq 0 ] || exit 1
echo "run list holds nothing of the test bench"
