#!/usr/bin/env bash
# The strip under each X11 window manager Debian ships, one fresh Xvfb and one
# fresh manager each, then on monitor layouts (openbox on a wide screen).
#   run_wm_matrix.sh <test_wm_matrix> [manager...]
# Prints a table of managers by point. A manager that is not installed or does
# not start is SKIPPED loudly, and fails the run under CI=true.
# PAWLANE_APP=<binary> runs another build of the app (to compare).
set -u
tests=$1
shift
all=(openbox openbox+tint2 xfwm4 xfwm4+xfce4-panel kwin_x11 metacity mutter fluxbox icewm i3 awesome bspwm
     herbstluftwm layouts)
managers=("$@")
[ ${#managers[@]} -eq 0 ] && managers=("${all[@]}")

for tool in Xvfb xdotool xrandr xprop dbus-run-session; do
    if ! command -v "$tool" >/dev/null; then
        [ "${CI:-}" = true ] && { echo "******** FAILED: $tool is not installed ********"; exit 1; }
        echo "******** SKIPPED window-manager tests: $tool is not installed (scripts/install-deps.sh) ********"
        exit 77
    fi
done

top=$(mktemp -d /tmp/pawlane-wm.XXXXXX)
pids=()
stop_all() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null; done
    for pid in "${pids[@]}"; do
        for _ in $(seq 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
        kill -9 "$pid" 2>/dev/null
    done
    wait 2>/dev/null
    pids=()
}
trap 'stop_all; [ -n "${KEEP:-}" ] || rm -rf "$top"' EXIT
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$top/no-system-bus"
# The app under test stays on these X servers, whatever session the tests run from.
unset WAYLAND_DISPLAY

# What each manager needs: its command, the commands that switch to the second
# workspace and back, and a panel to start after it.
setup() {
    local wm=$1 home=$2
    ws2="xdotool set_desktop 1"; ws1="xdotool set_desktop 0"; panel=""; skip_points=""
    case $wm in
    openbox) need=openbox; cmd="openbox --sm-disable" ;;
    openbox+tint2) need="openbox tint2"; cmd="openbox --sm-disable"; panel=tint2 ;;
    xfwm4) need=xfwm4; cmd="xfwm4 --compositor=off --sm-client-disable" ;;
    xfwm4+xfce4-panel)
        need="xfwm4 xfce4-panel"; cmd="xfwm4 --compositor=off --sm-client-disable"
        panel="xfce4-panel --disable-wm-check"
        # One full-width panel at the bottom, and no first-start dialog asking for one.
        mkdir -p "$home/.config/xfce4/xfconf/xfce-perchannel-xml"
        cat >"$home/.config/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=10;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="30"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="tasklist"/>
  </property>
</channel>
XML
        ;;
    kwin_x11)
        need=kwin_x11; cmd="kwin_x11"
        printf '[Desktops]\nNumber=2\nRows=1\n' >"$home/.config/kwinrc" ;;
    metacity) need=metacity; cmd="metacity --replace" ;;
    mutter) need=mutter; cmd="mutter --x11 --replace --sm-disable" ;;
    fluxbox) need=fluxbox; cmd="fluxbox" ;;
    icewm) need=icewm; cmd="icewm" ;;
    i3)
        need="i3 i3bar"; cmd="i3 -c $home/i3config"
        printf '# i3 config file (v4)\nfont pango:DejaVu Sans 8\nbar {\n  position bottom\n  status_command true\n}\n' >"$home/i3config"
        ws2="i3-msg -q workspace 2"; ws1="i3-msg -q workspace 1" ;;
    awesome) need=awesome; cmd="awesome" ;;
    bspwm)
        need="bspwm bspc"; cmd="bspwm"
        mkdir -p "$home/.config/bspwm"
        printf '#!/bin/sh\nbspc monitor -d 1 2\n' >"$home/.config/bspwm/bspwmrc"
        chmod +x "$home/.config/bspwm/bspwmrc"
        ws2="bspc desktop -f 2"; ws1="bspc desktop -f 1" ;;
    herbstluftwm)
        need="herbstluftwm herbstclient"; cmd="herbstluftwm"
        ws2="herbstclient use_index 1"; ws1="herbstclient use_index 0" ;;
    layouts) need=openbox; cmd="openbox --sm-disable" ;;
    *) echo "unknown manager $wm"; return 1 ;;
    esac
}

declare -A result timing
failed=0
skipped=()
for wm in "${managers[@]}"; do
    work="$top/$wm"
    mkdir -p "$work/home/.config" "$work/runtime"
    chmod 700 "$work/runtime"
    setup "$wm" "$work/home" || { failed=1; continue; }
    missing=""
    for tool in $need; do command -v "$tool" >/dev/null || missing="$missing $tool"; done
    if [ -n "$missing" ]; then
        echo "******** SKIPPED $wm: not installed:$missing (scripts/install-deps.sh) ********"
        result[$wm]=SKIPPED; skipped+=("$wm"); continue
    fi
    start=$SECONDS
    size=1440x900
    [ "$wm" = layouts ] && size=2720x1024
    Xvfb -displayfd 3 -screen 0 ${size}x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
    if [ ! -s "$work/display" ]; then
        echo "******** SKIPPED $wm: Xvfb did not start ********"
        result[$wm]=SKIPPED; skipped+=("$wm"); stop_all; continue
    fi
    display=":$(head -1 "$work/display")"
    # The manager, its panel and the tests share one private session bus.
    cat >"$work/session.sh" <<EOF
#!/usr/bin/env bash
export DISPLAY=$display HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime
export QT_QPA_PLATFORM=xcb WM_NAME=$wm WM_WS2="$ws2" WM_WS1="$ws1" WM_SKIP_POINTS="$skip_points"
$cmd >"$work/wm.log" 2>&1 &
wm_pid=\$!
for _ in \$(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    kill -0 \$wm_pid 2>/dev/null || break
    sleep 0.05
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
    echo "$wm did not start:"; tail -5 "$work/wm.log"; kill \$wm_pid 2>/dev/null; exit 77
fi
if [ -n "$panel" ]; then
    $panel >"$work/panel.log" 2>&1 &
    # Ready once the manager has taken its space off the work area.
    for _ in \$(seq 100); do
        xprop -root _NET_WORKAREA 2>/dev/null | grep -qv "= 0, 0, 1440, 900" && break
        sleep 0.1
    done
    sleep 0.5
fi
sleep 0.5
filter=WmMatrix.*
[ $wm = layouts ] && filter=MonitorLayouts.*
"$tests" --gtest_filter=\$filter
status=\$?
kill %1 %2 2>/dev/null
exit \$status
EOF
    chmod +x "$work/session.sh"
    # The bus starts services (xfconfd) in its own environment: the private one.
    timeout 120 env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime" \
        dbus-run-session -- "$work/session.sh" >"$work/test.log" 2>&1
    status=$?
    stop_all
    timing[$wm]=$((SECONDS - start))
    grep "^WMPOINT" "$work/test.log" >"$work/points"
    grep "^WMPOINT.* FAIL" "$work/test.log"
    grep -E "^\[  (SKIPPED|FAILED) " "$work/test.log" | sort -u
    case $status in
    0) result[$wm]=ok ;;
    77) echo "******** SKIPPED $wm: the manager did not start ********"; cat "$work/test.log"
        result[$wm]=SKIPPED; skipped+=("$wm") ;;
    *) result[$wm]=FAILED; failed=1
       echo "---- $wm failed ----"; grep -v "^WMPOINT" "$work/test.log" | tail -40 ;;
    esac
done

points=(geometry drawn state focus click-through stacking fullscreen workspace2 moved click-over)
printf '\n%-18s' manager; printf ' %-9s' "${points[@]}"; printf ' %s\n' seconds
for wm in "${managers[@]}"; do
    printf '%-18s' "$wm"
    if [ "$wm" = layouts ] || [ "${result[$wm]}" = SKIPPED ]; then
        printf ' %s' "${result[$wm]}"
    else
        for p in "${points[@]}"; do
            v=$(awk -v p="$p" '$3 == p {print $4}' "$top/$wm/points" 2>/dev/null | head -1)
            printf ' %-9s' "${v:--}"
        done
    fi
    printf ' %s\n' "${timing[$wm]:-}"
done
if [ ${#skipped[@]} -gt 0 ]; then
    echo "******** SKIPPED: ${skipped[*]} ********"
    [ "${CI:-}" = true ] && failed=1
fi
[ $failed -ne 0 ] && exit 1
[ ${#skipped[@]} -eq ${#managers[@]} ] && exit 77
exit 0
