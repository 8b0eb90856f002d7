#!/usr/bin/env bash
# "Every Screen" on the layer-shell strip, on a headless sway with two outputs
# side by side (the second at scale 2): pets drawn on each output's bottom
# edge in time, a click on the empty strip reaching the window below on each,
# a full-screen window on the second hiding that stretch only,
# and the second output taken away and given back under the running app.
#   run_layer_screens_tests.sh <pawlane> <wayland_client>
# Without sway or grim: a loud skip (exit 77), but a failure on CI.
set -u
app=$1
client=$2

skip() {
    if [ "${CI:-}" = true ]; then
        echo "******** FAILED: layer-shell every-screen tests cannot run on CI: $* ********"
        exit 1
    fi
    echo "******** SKIPPED layer-shell every-screen tests: $* ********"
    exit 77
}
for tool in sway swaymsg grim setpriv dbus-run-session; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps.sh)"
done

work=$(mktemp -d /tmp/pawlane-screens.XXXXXX)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
source "$(dirname "$0")/headless_sway.sh"
sway_prepare "$work" disable 1 \
    "output HEADLESS-2 resolution 2880x1800 scale 2 position 1440 0 bg #102030 solid_color" \
    "output HEADLESS-1 position 0 0" "output HEADLESS-3 resolution 1440x900 position 2880 0 bg #102030 solid_color"
mkdir -p "$work/config/pawlane"
echo '{"petCounts": {"shiba": 3, "cat": 3}, "speedIdx": 2, "allScreens": true}' >"$work/config/pawlane/preferences.json"
sway_own "$work/config"
cp "$app" "$work/bin/pawlane" && cp "$client" "$work/bin/wayland_client" || skip "no pawlane beside the tests"
chmod 755 "$work/bin/"*

cat >"$work/inner.sh" <<'INNER'
#!/usr/bin/env bash
set -u
bin=$(dirname "$0")/bin
source "$bin/headless_sway.sh"
sway_start || exit $?
pids=()
finish() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    kill $sway 2>/dev/null
    wait 2>/dev/null
}
trap finish EXIT
failed=0
check() {  # <name> <ok 0/1> <text>
    if [ "$2" = 0 ]; then echo "ok   $1"; else echo "FAIL $1: $3"; failed=1; fi
}
swaymsg -t get_outputs | grep -q HEADLESS-2 || { echo "sway made one output only"; exit 77; }
# A window below the strip on each output, tiled over it: 32 64 96.
for n in 1 2; do
    swaymsg focus output HEADLESS-$n >/dev/null
    "$bin/wayland_client" window 32 64 96 >"$HOME/window$n.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do grep -q ready "$HOME/window$n.log" && break; sleep 0.1; done
    grep -q ready "$HOME/window$n.log" || { echo "the window on output $n did not show"; exit 1; }
done

PAWLANE_STRIP=wayland PAWLANE_TRACE=1 QT_QPA_PLATFORM=wayland "$bin/pawlane" >"$HOME/app.log" 2>&1 &
app=$!
pids+=($app)
# Outputs' left edges in layout points; each is 1440 x 900 points.
left=(0 0 1440 2880)
scale=(1 1 2 1)
# What lies below the strip: a window on the first two, the bare output on the third.
colour=("" "32 64 96" "32 64 96" "16 32 48")
band_top=780
# The drawn pixels of a rectangle of output n's bottom band: look <n> [x w].
look() {
    local n=$1 x=${2:-0} w=${3:-1440}
    grim -g "$((left[n] + x)),$band_top ${w}x$((900 - band_top))" -t ppm "$HOME/band$n.ppm" 2>/dev/null &&
        "$bin/wayland_client" band "$HOME/band$n.ppm" ${colour[n]} "${scale[n]}" | cut -d' ' -f2
}
# The virtual pointer spans the layout, given in the first output's points.
click() {  # <layout x> <y> [left|right]
    local wide
    wide=$(swaymsg -t get_outputs | grep -A4 '"rect"' | awk '/"x"/ { x = $2 + 0 } /"width"/ { w = $2 + 0; if (x + w > m) m = x + w } END { print m }')
    "$bin/wayland_client" click $(($1 * 1440 / wide)) "$2" "${@:3}"
}
surfaces_on() { grep -c "layer surface on output $1 " "$HOME/app.log"; }

for _ in $(seq 100); do [ "$(surfaces_on HEADLESS-2)" -gt 0 ] && break; sleep 0.1; done
[ "$(surfaces_on HEADLESS-1)" -gt 0 ] && grep -q "layer surface on output HEADLESS-2 at scale 2" "$HOME/app.log"
check "a layer surface on each output, at its scale" $? "$(grep strip: "$HOME/app.log" | head -5)"

# Pets walk the whole strip: each output shows one in time.
seen1=1 seen2=1
for _ in $(seq 300); do
    [ $seen1 = 0 ] || { [ "$(look 1)" -gt 100 ] && seen1=0; }
    [ $seen2 = 0 ] || { [ "$(look 2)" -gt 100 ] && seen2=0; }
    [ $seen1 = 0 ] && [ $seen2 = 0 ] && break
    sleep 0.1
done
check "pets drawn on the first output's bottom edge" $seen1 "nothing in its band: $(tail -3 "$HOME/app.log")"
check "pets drawn on the second output's bottom edge" $seen2 "nothing in its band: $(tail -3 "$HOME/app.log")"

# The empty strip passes a click to the window below: at a spot with nothing
# drawn around it, on output n.
passes() {
    local n=$1 x before
    for x in 60 380 700 1020 1340 220 540 860 1180; do
        [ "$(look "$n" $((x - 40)) 80)" = 0 ] || continue
        before=$(grep -c press "$HOME/window$n.log")
        click $((left[n] + x)) 895
        sleep 0.3
        [ "$(grep -c press "$HOME/window$n.log")" -gt "$before" ] && return 0
        # A pet may have walked in between: only a second miss counts.
        [ "$(look "$n" $((x - 40)) 80)" = 0 ] && return 1
    done
    return 1
}
"$bin/wayland_client" click 720 0 left 0  # the pointer out of the shots
for n in 1 2; do
    passes $n
    check "a click on the empty strip reaches the window below on output $n" $? "the window saw no press"
done

# A full-screen window on the second output hides that stretch only: pets go
# on showing on the first. Same colour as the windows below, so any pixel of
# ours over it counts.
mkfifo "$HOME/fullscreen.in"
swaymsg focus output HEADLESS-2 >/dev/null
"$bin/wayland_client" window 32 64 96 fullscreen <"$HOME/fullscreen.in" >"$HOME/fullscreen.log" 2>&1 &
pids+=($!)
exec 3>"$HOME/fullscreen.in"
for _ in $(seq 50); do grep -q ready "$HOME/fullscreen.log" && break; sleep 0.1; done
sleep 0.5
covered=0 shown1=1
for _ in $(seq 30); do
    pixels=$(look 2)
    [ "${pixels:-1}" = 0 ] || covered=$((covered + 1))
    [ $shown1 = 0 ] || { [ "$(look 1)" -gt 100 ] && shown1=0; }
    sleep 0.1
done
[ $covered = 0 ]
check "a full-screen window on the second output covers its stretch" $? "pets over it in $covered looks of 30"
check "the first output's stretch shows pets beside it" $shown1 "nothing in its band"
echo normal >&3
back2=1
for _ in $(seq 300); do
    grep -q "done normal" "$HOME/fullscreen.log" && [ "$(look 2)" -gt 100 ] && { back2=0; break; }
    sleep 0.1
done
check "the pets come back on the second output when the window leaves full screen" $back2 "nothing in its band"
exec 3>&-
kill $! 2>/dev/null
sleep 0.3

# A right click on a pet on the second output opens the menu there, as a
# popup of that output's surface.
popups() { grep -c "menu: popup configured" "$HOME/app.log"; }
opened=1 where="no pet seen on the second output"
for _ in 1 2 3 4 5; do
    for _ in $(seq 100); do [ "$(look 2)" -gt 100 ] && break; sleep 0.1; done
    grim -g "1440,$band_top 1440x$((900 - band_top))" -t ppm "$HOME/pets2.ppm" 2>/dev/null
    set -- $("$bin/wayland_client" band "$HOME/pets2.ppm" 32 64 96 2)
    [ "${2:-0}" -gt 100 ] || continue
    top=$4 x=${10}
    before=$(popups)
    click $((1440 + x)) $((band_top + (top + 900 - band_top) / 2)) right
    for _ in $(seq 20); do [ "$(popups)" -gt "$before" ] && break; sleep 0.1; done
    [ "$(popups)" -gt "$before" ] || continue
    sleep 0.3
    grim -g "1440,300 1440x$((band_top - 300))" -t ppm "$HOME/menu2.ppm" 2>/dev/null
    set -- $("$bin/wayland_client" band "$HOME/menu2.ppm" 32 64 96 2)
    where="${2:-0} pixels of a menu above the second output's strip"
    [ "${2:-0}" -gt 5000 ] && opened=0
    break
done
check "a right click on a pet on the second output opens the menu there" $opened "$where"
"$bin/wayland_client" click 100 100  # closes it
sleep 0.3

# A third output plugged in on the right under the running app: a surface on
# it at once, pets there in time, clicks passing there too.
before=$(surfaces_on HEADLESS-3)
swaymsg create_output >/dev/null
for _ in $(seq 50); do [ "$(surfaces_on HEADLESS-3)" -gt "$before" ] && break; sleep 0.1; done
[ "$(surfaces_on HEADLESS-3)" -gt "$before" ]
check "an output plugged in gets its surface" $? "$(grep strip: "$HOME/app.log" | tail -3)"
seen3=1
for _ in $(seq 300); do [ "$(look 3)" -gt 100 ] && { seen3=0; break; }; sleep 0.1; done
check "pets walk onto the output plugged in" $seen3 "nothing in its band"

# An output unplugged with pets on it (sway 1.8 on): they come back onto the
# strip, at the right-hand end of what is left; clicks pass there still.
for _ in $(seq 300); do [ "$(look 3)" -gt 100 ] && break; sleep 0.1; done
if swaymsg output HEADLESS-3 unplug >/dev/null 2>&1; then
    back=1
    for _ in $(seq 30); do
        [ "$(look 2 1340 100)" -gt 100 ] && { back=0; break; }
        sleep 0.1
    done
    check "pets on an output unplugged come back onto the strip" $back "nothing at the strip's new right end"
    kill -0 $app 2>/dev/null
    check "the app runs on after an output went" $? "$(tail -5 "$HOME/app.log")"
    for n in 1 2; do
        passes $n
        check "the empty strip passes clicks on output $n after an output went" $? "the window saw no press"
    done
else
    echo "note: $(sway --version) cannot unplug an output: taking one away is not checked here"
fi

[ $failed = 0 ] || { echo "--- app log"; tail -20 "$HOME/app.log"; }
exit $failed
INNER
chmod 755 "$work/inner.sh"
echo "layer-shell every-screen tests on a headless sway with two outputs as $sway_user"
sway_env "$work" CI="${CI:-}" WLR_HEADLESS_OUTPUTS=2
timeout 240 "${sway_cmd[@]}" dbus-run-session -- "$work/inner.sh"
status=$?
[ $status = 77 ] && skip "sway did not start here with two outputs (see above)"
exit $status
