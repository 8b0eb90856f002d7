#!/usr/bin/env bash
# The layer-shell strip on a headless compositor, sway, KWin or labwc, run as an
# unprivileged user (sway refuses root): the strip stands on the bottom edge
# with pets drawn, a click on a pet makes it jump and stays with the strip, a
# click on the empty strip reaches the Wayland window below, a right click on
# a pet opens the menu as the app's own popup.
#   run_layer_strip_tests.sh sway|kwin|labwc <pawlane> <wayland_client> <kwin_shot> [scale] [xwayland]
# The pointer is wlroots' virtual pointer on sway and labwc, KWin's fake input on
# KWin; the screen is read back by grim there, by kwin_shot on KWin.
# Without the compositor or its tools: a loud skip (exit 77), but a failure on CI.
set -u
compositor=$1
app=$2
client=$3
shot=$4
scale=${5:-1}  # the output's scale, fractions too: the layout stays 1440 x 900 points
xwayland=${6:-}  # "xwayland": Qt's windows and menus go through XWayland

skip() {
    if [ "${CI:-}" = true ]; then
        echo "******** FAILED: layer-shell strip tests ($compositor) cannot run on CI: $* ********"
        exit 1
    fi
    echo "******** SKIPPED layer-shell strip tests ($compositor): $* ********"
    exit 77
}
case $compositor in
    sway) tools=(sway grim) ;;
    kwin) tools=(kwin_wayland dbus-send) ;;
    labwc) tools=(labwc grim wlr-randr) ;;
    *) echo "usage: $0 sway|kwin|labwc <pawlane> <wayland_client> <kwin_shot> [scale] [xwayland]"; exit 2 ;;
esac
for tool in "${tools[@]}" setpriv dbus-run-session; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps.sh)"
done
if [ "$compositor" = kwin ]; then
    "$client" has-fake-input ||
        skip "the test client was built without KWin's fake input (plasma-wayland-protocols, scripts/install-deps.sh)"
fi

work=$(mktemp -d /tmp/pawlane-layer.XXXXXX)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
source "$(dirname "$0")/headless_sway.sh"
source "$(dirname "$0")/headless_kwin.sh"
source "$(dirname "$0")/headless_labwc.sh"
case $compositor in
    sway) sway_prepare "$work" "$([ "$xwayland" = xwayland ] && echo force || echo disable)" "$scale" ;;
    kwin) kwin_prepare "$work" || skip "kwin_wayland cannot be copied" ;;
    labwc) labwc_prepare "$work" ;;
esac
cp "$app" "$work/bin/pawlane" && cp "$client" "$work/bin/wayland_client" && cp "$shot" "$work/bin/kwin_shot" ||
    skip "no pawlane beside the tests"
chmod 755 "$work/bin/"*

cat >"$work/inner.sh" <<'INNER'
#!/usr/bin/env bash
set -u
bin=$(dirname "$0")/bin
case $COMPOSITOR in
    sway) source "$bin/headless_sway.sh"; sway_start || exit $?; compositor=$sway output=HEADLESS-1 ;;
    kwin) source "$bin/headless_kwin.sh"; kwin_start "$SCALE" "$XWAYLAND" || exit $?; compositor=$kwin output=$kwin_output ;;
    labwc) source "$bin/headless_labwc.sh"; labwc_start "$SCALE" || exit $?; compositor=$labwc output=HEADLESS-1 ;;
esac
qpa=wayland
if [ "$XWAYLAND" = xwayland ]; then qpa=xcb; fi
# A rectangle of the screen in points, as a PPM at the output's resolution.
shoot() {  # <x>,<y> <w>x<h> <file>
    case $COMPOSITOR in
        sway | labwc) grim -g "$1 $2" -t ppm "$3" 2>/dev/null ;;
        kwin) "$bin/kwin_shot" "$1" "$2" "$3" ;;
    esac
}
pids=()
finish() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    kill $compositor 2>/dev/null
    [ "$COMPOSITOR" = kwin ] && kwin_stop_xvfb
    wait 2>/dev/null
}
trap finish EXIT
failed=0
check() {  # <name> <ok 0/1> <text>
    if [ "$2" = 0 ]; then echo "ok   $1"; else echo "FAIL $1: $3"; failed=1; fi
}
# The window below the strip, tiled over the whole output: 32 64 96.
"$bin/wayland_client" window 32 64 96 >"$HOME/window.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do grep -q ready "$HOME/window.log" && break; sleep 0.1; done
grep -q ready "$HOME/window.log" || { echo "the window below did not show"; cat "$HOME/window.log"; exit 1; }

PAWLANE_STRIP=wayland PAWLANE_TRACE=1 QT_QPA_PLATFORM=$qpa "$bin/pawlane" >"$HOME/app.log" 2>&1 &
pids+=($!)
# Without screenshots only the app's word is left: its strip is shown, the
# compositor calling back for its frames. Then a loud skip, or a failure.
if [ -n "${kwin_no_shots:-}" ]; then
    for _ in $(seq 100); do grep -q "strip: the compositor shows the strip" "$HOME/app.log" && break; sleep 0.1; done
    grep -q "strip: the compositor shows the strip" "$HOME/app.log"
    check "the compositor shows the strip" $? "$(tail -5 "$HOME/app.log")"
    [ $failed = 0 ] || exit 1
    echo "$kwin_no_shots: nothing more to check"
    exit 77
fi
# The bottom band of the screen, where the strip stands, against the window's colour.
band_top=780
look() {
    shoot 0,$band_top 1440x$((900 - band_top)) "$HOME/band.ppm" &&
        "$bin/wayland_client" band "$HOME/band.ppm" 32 64 96 "$SCALE"
}
# A pet, not the whole band: the window below may not be drawn yet when it says ready.
pet_shown() { [ "${1:-0}" -gt 100 ] && [ "${1:-0}" -lt 40000 ]; }
stats=""
for _ in $(seq 100); do
    stats=$(look)
    set -- $stats
    pet_shown "${2:-0}" && break
    sleep 0.1
done
set -- $stats
pixels=${2:-0} top=${4:-0} left=${6:-0} right=${8:-0} edges=${12:-0} sharp=${14:-0}
# The scale: the output's own, or a fraction the compositor prefers.
grep -q "layer-shell strip: PAWLANE_STRIP=wayland" "$HOME/app.log" &&
    grep -q "layer surface on output $output at scale" "$HOME/app.log" &&
    grep -Eq "(layer surface on output $output at|prefers) scale $SCALE( |$)" "$HOME/app.log"
check "the trace says which strip runs, why, and where (scale $SCALE)" $? "$(head -5 "$HOME/app.log")"
pet_shown "$pixels"
check "pets drawn on the bottom edge ($pixels pixels in the band)" $? "nothing drawn: $(tail -5 "$HOME/app.log")"

# "--diagnose" beside the running app, left to choose the strip itself: what
# the compositor offers, which strip would run and why, what Qt sees.
diag=$(env -u PAWLANE_STRIP QT_QPA_PLATFORM=$qpa "$bin/pawlane" --diagnose 2>"$HOME/diagnose.err")
diag_status=$?
[ $diag_status = 0 ] && kill -0 "${pids[1]}" 2>/dev/null
check "--diagnose exits 0 while the app runs" $? "status $diag_status: $(cat "$HOME/diagnose.err")"
says() {  # <label> <extended regular expression for the rest of its line>
    printf '%s\n' "$diag" | grep -Eq "^$1: $2\$"
    check "--diagnose: $1: $2" $? "$(printf '%s\n' "$diag" | grep "^$1:" || echo "no $1 line")"
}
says strip "layer-shell strip: the compositor offers a layer shell"
says wayland "$WAYLAND_DISPLAY"
says "layer shell" "zwlr_layer_shell_v1 version [0-9]+"
says viewporter "wp_viewporter version [0-9]+"
says xdg-output "zxdg_output_manager_v1 version [0-9]+"
case $COMPOSITOR in  # sway 1.7 has no fractional scale, later wlroots compositors do
    sway | labwc) says "fractional scale" "wp_fractional_scale_manager_v1 (missing|version [0-9]+)" ;;
    kwin) says "fractional scale" "wp_fractional_scale_manager_v1 version [0-9]+" ;;
esac
says "wayland output" "$output [0-9]+x[0-9]+ at 0,0, scale [0-9]+"
# With an X display at hand the menus and windows, and so the screens, are X's.
if [ -n "${DISPLAY:-}" ]; then
    says "x display" "$DISPLAY \(XWayland\)"
    says screen ".* 1440x900 at 0,0, scale [0-9.]+, primary \(xcb\)"
else
    says "x display" "none \(DISPLAY is not set\)"
    says screen "$output 1440x900 at 0,0, scale [0-9.]+, primary \(wayland\)"
fi
says "status area" "none"
says "gnome helper" "not running"
says backend "not configured"
# Above scale 1 the pets are drawn at the output's resolution: their edges
# are as sharp as the sprites' pixels, not blended by a compositor scaling up.
if awk -v s="$SCALE" 'BEGIN { exit !(s > 1) }'; then
    [ "$edges" -gt 0 ] && [ $((sharp * 10)) -ge $((edges * 9)) ]
    check "the pets are crisp at scale $SCALE" $? "$sharp of $edges edges sharp"
fi
# Above the band nothing of ours: the strip stands on the bottom edge. sway
# draws the pointer into the shot: it goes to the top edge, above what is read
# (and off KWin's corners, which it watches).
"$bin/wayland_client" click 720 0 left 0
shoot 0,40 1440x$((band_top - 40)) "$HOME/above.ppm"
set -- $("$bin/wayland_client" band "$HOME/above.ppm" 32 64 96)
[ "${2:-1}" = 0 ]
check "nothing drawn above the strip" $? "${2:-?} pixels above the band"

# Empty strip: the click reaches the window below.
if [ $(((left + right) / 2)) -gt 720 ]; then x=60; else x=1380; fi
before=$(grep -c press "$HOME/window.log")
"$bin/wayland_client" click $x 895
sleep 0.3
after=$(grep -c press "$HOME/window.log")
[ "$after" -gt "$before" ]
check "a click on the empty strip reaches the window below" $? "the window saw no press at $x,895"

# A pet: the click stays with the strip and the pet jumps (its top rises).
# A running pet may have left the spot between the look and the click: that
# click rightly goes to the window, and only the one that made a pet jump counts.
jumped=1 reached=0
for attempt in 1 2 3; do
    set -- $(look)
    top=${4:-0} left=${6:-0} right=${8:-0}
    [ "${2:-0}" -gt 100 ] || continue
    before=$(grep -c press "$HOME/window.log")
    "$bin/wayland_client" click $(((left + right) / 2)) $((band_top + (top + 900 - band_top) / 2))
    best=$top
    for _ in $(seq 12); do
        set -- $(look)
        [ "${4:-999}" -lt "$best" ] && best=$4
        sleep 0.05
    done
    reached=0
    [ "$(grep -c press "$HOME/window.log")" -gt "$before" ] && reached=1
    if [ $((top - best)) -ge 4 ]; then jumped=0; break; fi
done
check "a click on a pet makes it jump" $jumped "its top stayed at row $top of the band"
[ $reached = 0 ]
check "the click on the pet stays with the strip" $? "the window below saw it"

# Dragged: the pet follows the pointer and stays where it was let go.
dragged=1 where=""
for attempt in 1 2 3; do
    set -- $(look)
    top=${4:-0} left=${6:-0} right=${8:-0}
    [ "${2:-0}" -gt 100 ] || continue
    from=$(((left + right) / 2))
    if [ $from -gt 720 ]; then to=$((from - 500)); else to=$((from + 500)); fi
    "$bin/wayland_client" drag $from $((band_top + (top + 900 - band_top) / 2)) $to 880
    set -- $(look)
    centre=$(((${6:-0} + ${8:-0}) / 2))
    where="from $from to $to, now at $centre"
    if [ $((centre - to)) -le 80 ] && [ $((to - centre)) -le 80 ]; then dragged=0; break; fi
    sleep 1
done
check "a dragged pet follows the pointer" $dragged "$where"

# A double click on a pet throws the ball, which flies off ahead of it: what
# is drawn spreads wider than the pet.
thrown=1 spread=""
for attempt in 1 2 3; do
    set -- $(look)
    top=${4:-0} left=${6:-0} right=${8:-0}
    [ "${2:-0}" -gt 100 ] || continue
    width=$((right - left))
    "$bin/wayland_client" click $(((left + right) / 2)) $((band_top + (top + 900 - band_top) / 2)) left 2
    widest=$width
    for _ in $(seq 15); do
        shoot 0,300 1440x600 "$HOME/tall.ppm"
        set -- $("$bin/wayland_client" band "$HOME/tall.ppm" 32 64 96 "$SCALE")
        [ $((${8:-0} - ${6:-0})) -gt $widest ] && widest=$((${8:-0} - ${6:-0}))
        sleep 0.05
    done
    spread="$width wide before, $widest after"
    if [ $widest -ge $((width + 60)) ]; then thrown=0; break; fi
    sleep 15  # a ball in play is not thrown again
done
check "a double click on a pet throws the ball" $thrown "$spread"

# A full-screen window covers the strip, and takes every click; out of full
# screen, it leaves the pets above it again.
mkfifo "$HOME/fullscreen.in"
"$bin/wayland_client" window 96 32 64 fullscreen <"$HOME/fullscreen.in" >"$HOME/fullscreen.log" 2>&1 &
pids+=($!)
exec 3>"$HOME/fullscreen.in"
for _ in $(seq 50); do grep -q ready "$HOME/fullscreen.log" && break; sleep 0.1; done
sleep 0.3
shoot 0,$band_top 1440x$((900 - band_top)) "$HOME/covered.ppm"
set -- $("$bin/wayland_client" band "$HOME/covered.ppm" 96 32 64 "$SCALE")
[ "${2:-1}" = 0 ]
check "a full-screen window covers the strip" $? "${2:-?} pixels of ours over it"
"$bin/wayland_client" click 720 890
sleep 0.3
grep -q press "$HOME/fullscreen.log"
check "the full-screen window takes a click on the strip's place" $? "it saw no press"
echo normal >&3
pixels=0
for _ in $(seq 50); do
    grep -q "done normal" "$HOME/fullscreen.log" &&
        shoot 0,$band_top 1440x$((900 - band_top)) "$HOME/uncovered.ppm" &&
        set -- $("$bin/wayland_client" band "$HOME/uncovered.ppm" 96 32 64 "$SCALE") &&
        pixels=${2:-0}
    [ "$pixels" -gt 100 ] && break
    sleep 0.1
done
[ "$pixels" -gt 100 ]
check "the pets come back when the window leaves full screen" $? "$pixels pixels of ours over it"
exec 3>&-
kill "${pids[2]}"

# After all that running, jumping and dragging, nothing is left behind where
# a pet was: every part of the strip it left was repainted.
set -- $(look)
[ "${2:-0}" -gt 100 ] && [ "${16:-1}" = 0 ]
check "the pets leave nothing behind" $? "${16:-?} lone pixel columns in the band: ${*:-no shot}"

# With XWayland, a right click on a pet opens Qt's status menu over the strip;
# without it, the menu is the app's own popup on the strip (checked last: it
# ends with the pets hidden). Aimed at the tallest thing drawn, once it stands
# still: the middle of all that is drawn may lie between the pet and the ball it
# fetched, where the click falls through to the window below, and a pet
# fetching runs off before the press.
# Leaves the last look in $seen: what stood still over 0.2 s, else what moved last.
still() {
    local was
    for _ in $(seq 50); do
        was=$(look | cut -d' ' -f4,10)
        sleep 0.2
        seen=$(look)
        set -- $seen
        [ "${2:-0}" -gt 100 ] && [ "$4 ${10}" = "$was" ] && return
    done
}
# Should the pet still run off, the window below has the click: only then is it
# aimed again; a click the strip kept must open the menu.
if [ "$XWAYLAND" = xwayland ]; then
    opened=1 shot="every click missed the pet" x=0
    for _ in 1 2 3; do
        still
        set -- $seen
        [ "${2:-0}" -gt 100 ] || continue
        top=$4 x=${10}
        before=$(grep -c press "$HOME/window.log")
        "$bin/wayland_client" click $x $((band_top + (top + 900 - band_top) / 2)) right
        sleep 0.2
        if [ "$(grep -c press "$HOME/window.log")" -gt "$before" ]; then
            echo "note: the pet ran off before the right click at $x: aimed again"
            continue
        fi
        for _ in $(seq 30); do
            shoot 0,300 1440x$((band_top - 300)) "$HOME/menu.ppm"
            set -- $("$bin/wayland_client" band "$HOME/menu.ppm" 32 64 96 "$SCALE")
            [ "${2:-0}" -gt 5000 ] && break
            sleep 0.1
        done
        shot="${*:-no shot}"
        [ "${2:-0}" -gt 5000 ] && [ $((${6:-0} - 200)) -le $x ] && [ $((${8:-0} + 200)) -ge $x ]
        opened=$?
        break
    done
    check "a right click on a pet opens the menu by it" $opened "$shot, the pet at $x"
fi

if [ "$XWAYLAND" != xwayland ]; then
    popups() { grep -c "menu: popup configured" "$HOME/app.log"; }
    # Right-clicks a pet until the app says its menu's popup is configured.
    open_menu() {
        local before _
        for _ in 1 2 3; do
            still
            set -- $seen
            top=${4:-0} x=${10:-0}
            before=$(popups)
            "$bin/wayland_client" click $x $((band_top + (top + 900 - band_top) / 2)) right
            for _ in $(seq 30); do
                [ "$(popups)" -gt "$before" ] && break
                sleep 0.1
            done
            [ "$(popups)" -gt "$before" ] && break
        done
        [ "$(popups)" -gt "$before" ] || return 1
        sleep 0.3
        # Its place on the screen: the popup's on the strip, whose top is its height from the bottom.
        strip_high=$(grep "menu: opening at" "$HOME/app.log" | tail -1 | sed -E 's/.*x([0-9]+)$/\1/')
        conf=$(grep "menu: popup configured" "$HOME/app.log" | tail -1)
        set -- $(echo "$conf" | sed -E 's/.*configured at (-?[0-9]+),(-?[0-9]+) size ([0-9]+)x([0-9]+),.*/\1 \2 \3 \4/')
        mx=${1:-0} my=$((900 - ${strip_high:-0} + ${2:-0})) mw=${3:-1} mh=${4:-1}
        rows=($(echo "$conf" | sed -E 's/.*rows at//'))
    }
    drawn() {  # <shot> the pixels of the menu's rectangle above the strip that are not the window below
        shoot $mx,$my ${mw}x$((900 - strip_high - my)) "$HOME/$1.ppm" &&
            set -- $("$bin/wayland_client" band "$HOME/$1.ppm" 32 64 96 "$SCALE") && echo "${2:-0}"
    }
    open_menu
    check "a right click on a pet opens the menu as a popup of the strip" $? "$(grep menu: "$HOME/app.log" | tail -3)"
    shown=$(drawn menu-open)
    # At least half its rectangle, in the output's pixels.
    half=$(awk -v a=$((mw * (900 - strip_high - my))) -v s="$SCALE" 'BEGIN { printf "%d", a * s * s / 2 }')
    [ $my -lt $((900 - strip_high)) ] && [ "${shown:-0}" -gt "$half" ] &&
        [ $((mx - 300)) -le $x ] && [ $((mx + mw + 300)) -ge $x ]
    check "the menu is drawn above the strip by the pet" $? "$shown pixels in ${mw}x$mh at $mx,$my, the pet at $x"
    # A click elsewhere dismisses it.
    if [ $mx -gt 720 ]; then away=100; else away=1340; fi
    "$bin/wayland_client" click $away 100
    for _ in $(seq 20); do grep -q "menu: dismissed" "$HOME/app.log" && break; sleep 0.1; done
    sleep 0.2
    shown=$(drawn menu-closed)
    grep -q "menu: dismissed" "$HOME/app.log" && [ "${shown:-1}" = 0 ]
    check "a click elsewhere closes the menu" $? "$shown pixels left at $mx,$my"
    # The strip never asks for the keyboard, menu or not. sway keeps the focus
    # where it was, so keys typed with the menu open leave it as it is; KWin
    # gives it to the grabbing popup, so they walk the menu: down and right
    # open a submenu, escape closes both. labwc went from sway's way to KWin's
    # in its 2026 releases: there the app's word on the focus decides.
    kept=1 walks=0
    # Aimed like open_menu: a running pet is gone by the time the keyboard is set up.
    for _ in 1 2 3; do
        still
        set -- $seen
        top=${4:-0} x=${10:-0}
        popups_before=$(popups) closed_before=$(grep -c "menu: closed" "$HOME/app.log") lines_before=$(wc -l <"$HOME/app.log")
        "$bin/wayland_client" menukeys $x $((band_top + (top + 900 - band_top) / 2)) down right esc esc
        sleep 0.5
        [ "$(popups)" -gt "$popups_before" ] || continue  # the click missed the pet
        closed=$(grep -c "menu: closed" "$HOME/app.log")
        case $COMPOSITOR in
            kwin) walks=1 ;;
            labwc) walks=$(tail -n +$((lines_before + 1)) "$HOME/app.log" | grep -c "menu: has the keyboard") ;;
        esac
        if [ "$walks" -gt 0 ]; then
            [ "$(popups)" = $((popups_before + 2)) ] && [ "$closed" -gt "$closed_before" ] && kept=0
        else
            # The menu opened (one popup), no submenu came and the keys did not close it.
            [ "$(popups)" = $((popups_before + 1)) ] && [ "$closed" = "$closed_before" ] && kept=0
        fi
        break
    done
    if [ "$walks" -gt 0 ]; then
        check "the keys walk the menu that has the keyboard" $kept "$(grep menu: "$HOME/app.log" | tail -3)"
    else
        check "the keys stay with the user's window while the menu is open" $kept "$(grep menu: "$HOME/app.log" | tail -3)"
    fi
    "$bin/wayland_client" click $away 100
    for _ in $(seq 20); do [ "$(grep -c "menu: closed" "$HOME/app.log")" -gt "$closed_before" ] && break; sleep 0.1; done
    # Without XWayland the app's windows are native Wayland ones (Qt's Wayland
    # plugin): "Design My Pet…", the third row, opens one.
    if [ "$COMPOSITOR" = sway ] && [ "$XWAYLAND" != xwayland ]; then
        designed=1
        if open_menu && [ ${#rows[@]} -gt 2 ]; then
            "$bin/wayland_client" click $((mx + mw / 2)) $((my + ${rows[2]} + 8))
            for _ in $(seq 50); do
                swaymsg -t get_tree 2>/dev/null | grep -q '"name": "Design My Pet"' && { designed=0; break; }
                sleep 0.1
            done
            swaymsg '[title="^Design My Pet$"] kill' >/dev/null 2>&1
            for _ in $(seq 30); do swaymsg -t get_tree | grep -q '"name": "Design My Pet"' || break; sleep 0.1; done
        fi
        check "choosing Design My Pet… opens its window" $designed "$(grep -i -E 'menu:|platform|wayland' "$HOME/app.log" | tail -3)"
    fi
    # "Hide Pets" is the thirteenth row: twelve commands and a separator above it.
    open_menu
    hid=1
    if [ ${#rows[@]} -gt 12 ]; then
        "$bin/wayland_client" click $((mx + mw / 2)) $((my + ${rows[12]} + 8))
        "$bin/wayland_client" click 720 0 left 0  # the pointer out of the shots
        for _ in $(seq 30); do
            set -- $(look)
            [ "${2:-1}" = 0 ] && { hid=0; break; }
            sleep 0.1
        done
    fi
    check "choosing Hide Pets in the menu hides the pets" $hid "${2:-?} pixels still in the band; rows ${rows[*]}"
fi

kill -0 "${pids[1]}" 2>/dev/null
check "the app still runs" $? "$(tail -5 "$HOME/app.log")"

# The compositor goes away: the app ends within a few seconds with status 1
# and one line, as when the X server goes.
lines=$(wc -l <"$HOME/app.log")
kill $compositor
for _ in $(seq 50); do kill -0 "${pids[1]}" 2>/dev/null || break; sleep 0.1; done
if kill -0 "${pids[1]}" 2>/dev/null; then
    check "the app ends when the compositor goes" 1 "still running 5 s after"
else
    wait "${pids[1]}"
    status=$?
    said=$(tail -n +$((lines + 1)) "$HOME/app.log")
    [ $status = 1 ] && [ "$(printf '%s\n' "$said" | grep -c .)" = 1 ] && printf '%s' "$said" | grep -q "connection broke"
    check "the app ends when the compositor goes, with status 1 and one line" $? "status $status, said: $said"
fi
[ $failed = 0 ] || { echo "--- app log"; tail -20 "$HOME/app.log"; }
exit $failed
INNER
chmod 755 "$work/inner.sh"
echo "layer-shell strip tests on headless $compositor at scale $scale${xwayland:+ with XWayland} as $sway_user"
sway_env "$work" CI="${CI:-}" COMPOSITOR="$compositor" SCALE="$scale" XWAYLAND="$xwayland"
timeout 180 "${sway_cmd[@]}" dbus-run-session -- "$work/inner.sh"
status=$?
[ $status = 77 ] && skip "$compositor did not start here, or cannot show the suite its screen (see above)"
exit $status
