# Minimal Debian chroots for the release lanes and the clean-install check of the
# package, sourced by scripts/release-lane.sh and tests/package/check_clean_install.sh.
# Every release comes from the host's own package source. The bare system of each
# release is kept once as $lanes/<suite>-base.tar, never in the tree.
#   release_suite <release>      debian12|debian13|unstable|host -> bookworm|trixie|sid|this machine's
#   base_tar <suite>             makes the bare system once; prints its tarball
#   configure_chroot <dir>       resolver, no services started, apt settings
#   mount_chroot <dir>           /proc /sys /dev /dev/pts, fresh /dev/shm /run /tmp
#   mount_into <dir> <type|--bind> <what> <where inside>
#   unmount_all                  undoes every mount made here (also on exit)
#   kill_chroot_processes <dir>  ends what still runs inside
#   in_chroot <dir> <command...> runs as root in a clean environment, as CI's
#                                (chroot_prefix=(unshare --net) keeps X's abstract
#                                sockets apart from the host's)
# The caller defines cannot <reason> (a loud skip, or a failure under CI=true).

lanes=${PAWLANE_LANES:-/var/cache/pawlane/lanes}
chroot_prefix=()

release_suite() {
  case "$1" in
    host) (. /etc/os-release && echo "${VERSION_CODENAME:?}") ;;
    debian12) echo bookworm ;;
    debian13) echo trixie ;;
    unstable) echo sid ;;
    *) return 1 ;;
  esac
}

mirror() {
  local uri
  uri=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | grep -v security | head -1)
  [ -n "$uri" ] || uri=$(awk '$1 == "deb" && $2 !~ /security/ { print $2; exit }' /etc/apt/sources.list 2>/dev/null)
  echo "${uri:-http://deb.debian.org/debian}"
}

# apt inside: no recommends unless asked (as install-deps.sh installs), no
# service started by a package, and unstable's Release files may be past their
# Valid-Until on the package source.
configure_chroot() {
  local dir=$1
  cp /etc/resolv.conf "$dir/etc/resolv.conf"
  # A host behind a TLS proxy trusts its CA locally; npm in the chroot must too.
  if compgen -G '/usr/local/share/ca-certificates/*.crt' >/dev/null; then
    mkdir -p "$dir/usr/local/share/ca-certificates"
    cp /usr/local/share/ca-certificates/*.crt "$dir/usr/local/share/ca-certificates/"
    [ ! -x "$dir/usr/sbin/update-ca-certificates" ] || chroot "$dir" update-ca-certificates >/dev/null 2>&1 || true
  fi
  printf '#!/bin/sh\nexit 101\n' >"$dir/usr/sbin/policy-rc.d"
  chmod 755 "$dir/usr/sbin/policy-rc.d"
  {
    echo 'APT::Install-Recommends "false";'
    echo 'Acquire::Retries "3";'
    if grep -qs '/sid$' "$dir/etc/debian_version"; then echo 'Acquire::Check-Valid-Until "false";'; fi
  } >"$dir/etc/apt/apt.conf.d/90pawlane"
}

base_tar() {
  local suite=$1 tar=$lanes/$1-base.tar
  if [ ! -s "$tar" ]; then
    command -v debootstrap >/dev/null || {
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null 2>&1 ||
        { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null; } ||
        cannot "debootstrap cannot be installed"
    }
    local new=$lanes/$suite-base.new
    rm -rf --one-file-system "$new"
    mkdir -p "$lanes"
    echo "== debootstrap --variant=minbase $suite from $(mirror)" >&2
    debootstrap --variant=minbase "$suite" "$new" "$(mirror)" >"$lanes/$suite-debootstrap.log" 2>&1 ||
      { tail -20 "$lanes/$suite-debootstrap.log" >&2; cannot "debootstrap $suite failed (log: $lanes/$suite-debootstrap.log)"; }
    tar -C "$new" -cf "$tar.new" . && mv "$tar.new" "$tar"
    rm -rf --one-file-system "$new"
  fi
  echo "$tar"
}

# What was started inside and still runs, before its mounts go.
kill_chroot_processes() {
  local dir p pids=()
  dir=$(realpath "$1")
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$dir" ] && pids+=("${p#/proc/}")
  done
  [ ${#pids[@]} -eq 0 ] && return 0
  kill "${pids[@]}" 2>/dev/null
  sleep 1
  kill -9 "${pids[@]}" 2>/dev/null
  return 0
}

mounted=()
unmount_all() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[$i]}" 2>/dev/null || umount -l "${mounted[$i]}" 2>/dev/null || true
  done
  mounted=()
}
mount_into() {
  local target=$1$4
  mkdir -p "$target"
  # A run killed before its clean-up left this mounted.
  mountpoint -q "$target" && umount -l "$target"
  if [ "$2" = --bind ]; then mount --bind "$3" "$target"; else mount -t "$2" "$3" "$target"; fi
  mounted+=("$target")
}
mount_chroot() {
  local dir=$1
  mount_into "$dir" proc proc /proc
  mount_into "$dir" sysfs sys /sys
  mount_into "$dir" --bind /dev /dev
  mount_into "$dir" --bind /dev/pts /dev/pts
  mount_into "$dir" tmpfs shm /dev/shm
  mount_into "$dir" tmpfs run /run
  mount_into "$dir" tmpfs tmp /tmp
  chmod 1777 "$dir/dev/shm" "$dir/tmp"
  # XWayland, and so KWin's, refuses a socket folder that an unprivileged
  # compositor made first.
  mkdir -m 1777 "$dir/tmp/.X11-unix"
}

in_chroot() {
  local dir=$1
  shift
  "${chroot_prefix[@]}" chroot "$dir" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 TERM="${TERM:-dumb}" CI="${CI:-}" DEBIAN_FRONTEND=noninteractive "$@"
}
