#!/usr/bin/env bash
# Builds and tests Pawlane on another Debian release, in a minimal chroot of it:
#   release-lane.sh debian13|unstable [test [CTEST_REGEX] | prepare | shell | run COMMAND | clean]
# test   (default) installs the test list into the chroot, builds there, runs the
#        tests (all, or those matching CTEST_REGEX, less those matching
#        $LANE_EXCLUDE), then installs that release's
#        package into a clean chroot of it (tests/package/check_clean_install.sh)
# prepare  only makes the chroot and installs the test list (CI does it while the
#        machine's own build runs)
# shell  a root shell in the chroot, everything mounted, the tree at /src
# run    the same for one command line (bash -c), e.g. run 'make -C /src build BUILD=/root/build'
# clean  removes the cached chroot and its bare system
# The chroot is made once with debootstrap and kept under $PAWLANE_LANES
# (/var/cache/pawlane/lanes), never in the tree; its build folder stays in it, so
# a second run builds only what changed. Needs root. A lane that cannot make its
# chroot says so: a loud skip (exit 77), but a failure under CI=true.
set -euo pipefail
# All of it is read before it runs: the tree it tests may be edited meanwhile.
main() {
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$source_dir/scripts/chroot-lib.sh"

usage() { echo "usage: $0 debian13|unstable [test [CTEST_REGEX] | prepare | shell | run COMMAND | clean]" >&2; exit 2; }
release=${1:-}
[ "$release" = debian13 ] || [ "$release" = unstable ] || usage
suite=$(release_suite "$release")
action=${2:-test}
regex=${3:-}
root=$lanes/$suite

say() { echo "== [$release] $* ($((SECONDS))s)"; }
cannot() {
  if [ "${CI:-}" = true ]; then
    echo "******** FAILED: the $release lane cannot run on CI: $* ********" >&2
    exit 1
  fi
  echo "******** SKIPPED the $release lane: $* ********" >&2
  exit 77
}

[ "$(id -u)" -eq 0 ] || cannot "it needs root (debootstrap, chroot, mounts)"
case "$action" in
  clean) rm -rf --one-file-system "$root" "$lanes/$suite-base.tar"; exit 0 ;;
  test | prepare | shell | run) ;;
  *) usage ;;
esac

# One run at a time per chroot: a second one would remount what the first uses.
mkdir -p "$lanes"
exec 9>"$root.lock"
flock -n 9 || { say "waiting for another run in $root"; flock 9; }
if [ ! -f "$root/etc/debian_version" ]; then
  tar=$(base_tar "$suite")
  rm -rf --one-file-system "$root.new"
  mkdir -p "$root.new"
  tar -C "$root.new" -xf "$tar"
  mv "$root.new" "$root"
fi
configure_chroot "$root"
trap 'kill_chroot_processes "$root"; unmount_all' EXIT
mount_chroot "$root"
mount_into "$root" --bind "$source_dir" /src
say "chroot $root: Debian $(cat "$root/etc/debian_version")"
# The build folder stays between runs and rebuilds only what is newer than its
# objects. Another tree (another worktree) may hold older files that differ,
# which would link old objects with new ones: for another tree it starts afresh.
built_from="$root/root/build/.pawlane-tree"
if [ -d "$root/root/build" ] && [ "$(cat "$built_from" 2>/dev/null)" != "$source_dir" ]; then
  say "the build folder was made from $(cat "$built_from" 2>/dev/null || echo 'an unknown tree'): starting it afresh"
  rm -rf --one-file-system "$root/root/build"
fi
mkdir -p "$root/root/build"
echo "$source_dir" >"$built_from"

case "$action" in
  shell) in_chroot "$root" bash -c 'cd /src && exec bash -i'; exit $? ;;
  run) in_chroot "$root" bash -c "cd /src && $regex"; exit $? ;;
esac

say "installing the test list"
in_chroot "$root" /src/scripts/install-deps.sh test || cannot "the test list does not install on $suite"
[ "$action" = prepare ] && exit 0
say "building"
in_chroot "$root" make -C /src build BUILD=/root/build
say "testing"
status=0
# The clean install is checked from out here, below.
# LANE_EXCLUDE: a CTest regex of tests left out, said aloud.
exclude='^package_clean_install$'
if [ -n "${LANE_EXCLUDE:-}" ]; then
  say "leaving out the tests matching $LANE_EXCLUDE"
  exclude="$exclude|$LANE_EXCLUDE"
fi
in_chroot "$root" ctest --test-dir /root/build --output-on-failure --timeout 900 -j3 -E "$exclude" \
  ${regex:+-R "$regex"} || status=1
say "the package in a clean $suite"
in_chroot "$root" make -C /src deb BUILD=/root/build >"$root/root/deb.log" 2>&1 || { tail -20 "$root/root/deb.log"; status=1; }
"$source_dir/tests/package/check_clean_install.sh" "$release" "$root"/root/build/pawlane_*.deb "$root/root/build" || status=1
say "$([ $status = 0 ] && echo passed || echo FAILED)"
exit $status
}
main "$@"
