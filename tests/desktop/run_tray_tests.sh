#!/usr/bin/env bash
# The status icon under real tray hosts, each on a private X server and
# session bus: "hosts" runs xfce4-panel (StatusNotifierItem and XEmbed) and
# trayer (XEmbed only) on Xvfb with openbox; "waybar" runs waybar on a
# headless sway as an unprivileged user (sway refuses root).
# Without the tools: a loud skip (exit 77), but a failure on CI.
set -u
mode=$1
shift
tests=$1
shift
app=$1  # the pawlane the tests start
shift

skip() {
    if [ "${CI:-}" = true ]; then
        echo "******** FAILED: tray tests ($mode) cannot run on CI: $* ********"
        exit 1
    fi
    echo "******** SKIPPED tray tests ($mode): $* ********"
    exit 77
}

work=$(mktemp -d /tmp/pawlane-tray.XXXXXX)
chmod 755 "$work"
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus"
export PAWLANE_TRAY_TESTS=$mode
# The app under test stays on the private X server or sway, whatever session the tests run from.
unset WAYLAND_DISPLAY

if [ "$mode" = hosts ]; then
    for tool in Xvfb openbox xdotool dbus-run-session dbus-monitor xfce4-panel xfconf-query trayer; do
        command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps.sh)"
    done
    Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
    [ -s "$work/display" ] || { cat "$work/xvfb.log"; skip "Xvfb did not start"; }
    export DISPLAY=":$(head -1 "$work/display")"
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.05
    done
    # xfconfd starts on the private bus and reads the panel's settings from here.
    export XDG_CONFIG_HOME="$work/config"
    mkdir -p "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
    cp "$(dirname "$0")/xfce4-panel.xml" "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml/"
    echo "tray tests (hosts) on $DISPLAY"
    timeout 420 dbus-run-session -- "$tests" --gtest_filter='TrayTest.TrayXfce*:TrayTest.TrayReader*:TrayTest.TrayXembed*' "$@"
    exit $?
fi

# waybar on headless sway, run as an unprivileged user with its own runtime folder.
for tool in sway waybar dbus-run-session dbus-monitor setpriv; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps.sh)"
done
source "$(dirname "$0")/headless_sway.sh"
sway_prepare "$work" force 1 "bar {" "    swaybar_command waybar" "}"
mkdir -p "$work/config/waybar"
# Copies the unprivileged user can run wherever the build tree is.
cp "$tests" "$work/bin/test_desktop" && cp "$app" "$work/bin/pawlane" || skip "no pawlane beside the tests"
chmod 755 "$work/bin/"*
tests="$work/bin/test_desktop"
cp "$(dirname "$0")/waybar-config.json" "$work/config/waybar/config"
sway_own "$work/config"
cat >"$work/inner.sh" <<'INNER'
#!/usr/bin/env bash
# Inside the private bus: sway, its XWayland, then the tests.
set -u
source "$(dirname "$0")/bin/headless_sway.sh"
sway_start || exit $?
"$@"
status=$?
kill $sway 2>/dev/null
exit $status
INNER
chmod 755 "$work/inner.sh"
echo "tray tests (waybar) on headless sway as $sway_user"
sway_env "$work" PAWLANE_TRAY_TESTS=waybar PAWLANE_APP="$work/bin/pawlane" CI="${CI:-}" PAWLANE_SHOTS="${PAWLANE_SHOTS:-}"
timeout 300 "${sway_cmd[@]}" dbus-run-session -- "$work/inner.sh" "$tests" --gtest_filter='TrayTest.TrayWaybar*' "$@"
status=$?
[ $status = 77 ] && skip "sway or XWayland did not start here (see above)"
exit $status
