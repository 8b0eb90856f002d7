#!/usr/bin/env bash
# The app under headless GNOME Shell on Wayland, through its XWayland:
#   run_gnome_tests.sh helper|none <test_gnome> <logind_standin> <extensions folder>
# The extensions folder holds the helper for GNOME 43 and 44 in 43/ and the one
# for 45 and later in 45/; the one the installed gnome-shell loads is used.
# "helper" enables the helper extension through a private settings folder,
# "none" runs the same shell without it (the tests then expect what X alone
# sees). The shell gets a private session bus and a private system bus with
# the logind stand-in. GNOME_MONITORS=N gives the shell N monitors of
# 1280x800 side by side (one by default). Without the tools, or a shell that does not start: a
# loud skip (exit 77), but a failure on CI.
set -u
mode=$1 tests=$2 logind=$3 extensions=$4

skip() {
    if [ "${CI:-}" = true ]; then
        echo "******** FAILED: GNOME Shell tests ($mode) cannot run on CI: $* ********"
        exit 1
    fi
    echo "******** SKIPPED GNOME Shell tests ($mode): $* ********"
    exit 77
}

for tool in gnome-shell Xwayland dbus-daemon dbus-monitor gdbus; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps.sh)"
done

version=$(gnome-shell --version 2>/dev/null | sed -n 's/^GNOME Shell \([0-9]*\).*/\1/p')
[ -n "$version" ] || skip "gnome-shell --version says no version"
if [ "$version" -ge 45 ]; then format=45; else format=43; fi
extension=$(echo "$extensions/$format"/*@*)
if [ ! -f "$extension/metadata.json" ]; then
    echo "******** FAILED: no helper extension in $extensions/$format ********"
    exit 1
fi
# The shell refuses an extension whose list lacks its version.
grep -q "\"$version\"" "$extension/metadata.json" || echo "GNOME Shell $version is not in $extension/metadata.json"

work=$(mktemp -d /tmp/pawlane-gnome.XXXXXX)
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null; done
    wait 2>/dev/null
    [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/home/.config
export XDG_DATA_HOME=$work/home/.local/share XDG_CACHE_HOME=$work/home/.cache
mkdir -p "$XDG_CONFIG_HOME/glib-2.0/settings" "$XDG_DATA_HOME/gnome-shell/extensions" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY

# The shell's settings in a key file of our own, never the user's dconf.
uuid=$(basename "$extension")
enabled="[]"
if [ "$mode" = helper ]; then
    cp -r "$extension" "$XDG_DATA_HOME/gnome-shell/extensions/"
    enabled="['$uuid']"
fi
export GSETTINGS_BACKEND=keyfile
# No animations: a window that opens stands where it will be at once.
printf '[org/gnome/shell]\nenabled-extensions=%s\n[org/gnome/desktop/interface]\nenable-animations=false\n' \
    "$enabled" >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile"

# A system bus of our own with logind on it, and a session bus.
# (a session bus's rules: one user, everything allowed).
dbus-daemon --session --nofork --address="unix:path=$work/system_bus" 2>"$work/system_bus.log" &
pids+=($!)
dbus-daemon --session --nofork --address="unix:path=$work/session_bus" 2>"$work/session_bus.log" &
pids+=($!)
for _ in $(seq 100); do [ -S "$work/system_bus" ] && [ -S "$work/session_bus" ] && break; sleep 0.05; done
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/system_bus" DBUS_SESSION_BUS_ADDRESS="unix:path=$work/session_bus"
mkfifo "$work/logind.in"
"$logind" answer <>"$work/logind.in" >"$work/logind.log" 2>&1 &
pids+=($!)

monitors=()
for _ in $(seq "${GNOME_MONITORS:-1}"); do monitors+=(--virtual-monitor 1280x800); done
gnome-shell --headless --wayland "${monitors[@]}" >"$work/shell.log" 2>&1 </dev/null &
pids+=($!)
display=""
for _ in $(seq 300); do
    display=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$work/shell.log" | head -1)
    [ -n "$display" ] && gdbus wait --session --timeout 1 org.gnome.Shell 2>/dev/null && break
    sleep 0.1
done
if [ -z "$display" ]; then
    tail -20 "$work/shell.log"
    skip "gnome-shell did not start"
fi
# The synthetic pointer goes through mutter's remote-desktop interface.
gdbus wait --session --timeout 20 org.gnome.Mutter.RemoteDesktop || skip "mutter's remote-desktop interface is not on the bus"
if [ "$mode" = helper ] && ! gdbus wait --session --timeout 20 com.quillo.pawlane.Helper; then
    grep -A5 "JS ERROR\|$uuid" "$work/shell.log"
    echo "******** FAILED: the helper extension did not come up ********"
    exit 1
fi
export DISPLAY=$display WAYLAND_DISPLAY=wayland-0
XAUTHORITY=$(ls -t "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -1)
export XAUTHORITY
export GNOME_HELPER=$mode
used="without the helper"
[ "$mode" = helper ] && used="with the helper from $format/"
export GNOME_MONITORS=${GNOME_MONITORS:-1}
echo "GNOME Shell $version tests ($used; monitors: $GNOME_MONITORS) on DISPLAY=$DISPLAY WAYLAND_DISPLAY=$WAYLAND_DISPLAY"
timeout 240 "$tests" --gtest_brief=1 "${@:5}"
status=$?
[ $status -ne 0 ] && grep "JS ERROR" -A5 "$work/shell.log"
exit $status
