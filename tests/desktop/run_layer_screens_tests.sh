#!/usr/bin/env bash
# "Every Screen" on the layer-shell strip, on a headless compositor with two
# outputs side by side (the second at scale 2): pets drawn on each output's
# bottom edge in time, a click on the empty strip reaching the window below on
# each, and outputs taken away and given back under the running app.
#   run_layer_screens_tests.sh sway|kwin <pawlane> <wayland_client> [kwin_shot]
# A full-screen window on the second output hides that stretch only. sway:
# both outputs 1440 x 900 points, a menu on the second, a third output
# plugged in and unplugged. KWin (its virtual outputs, or nested in an Xvfb
# without a render node): outputs of the same pixels, so the second is 720 x 450
# points; the second taken away and given back through KWin's output management.
# Without the compositor or its tools: a loud skip (exit 77), but a failure on CI.
set -u
compositor=$1
app=$2
client=$3
shot=${4:-}

skip() {
    if [ "${CI:-}" = true ]; then
        echo "******** FAILED: layer-shell every-screen tests ($compositor) cannot run on CI: $* ********"
        exit 1
    fi
    echo "******** SKIPPED layer-shell every-screen tests ($compositor): $* ********"
    exit 77
}
case $compositor in
    sway) tools=(sway swaymsg grim) ;;
    kwin) tools=(kwin_wayland dbus-send) ;;
    *) echo "usage: $0 sway|kwin <pawlane> <wayland_client> [kwin_shot]"; exit 2 ;;
esac
for tool in "${tools[@]}" setpriv dbus-run-session; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps.sh)"
done
if [ "$compositor" = kwin ]; then
    "$client" has-fake-input ||
        skip "the test client was built without KWin's fake input (plasma-wayland-protocols, scripts/install-deps.sh)"
fi

work=$(mktemp -d /tmp/pawlane-screens.XXXXXX)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
source "$(dirname "$0")/headless_sway.sh"
source "$(dirname "$0")/headless_kwin.sh"
case $compositor in
    sway) sway_prepare "$work" disable 1 \
            "output HEADLESS-2 resolution 2880x1800 scale 2 position 1440 0 bg #102030 solid_color" \
            "output HEADLESS-1 position 0 0" "output HEADLESS-3 resolution 1440x900 position 2880 0 bg #102030 solid_color" ;;
    kwin) kwin_prepare "$work" || skip "kwin_wayland cannot be copied"
          cp "$shot" "$work/bin/kwin_shot" || skip "no kwin_shot beside the tests" ;;
esac
mkdir -p "$work/config/pawlane"
echo '{"petCounts": {"shiba": 3, "cat": 3}, "speedIdx": 2, "allScreens": true}' >"$work/config/pawlane/preferences.json"
sway_own "$work/config"
cp "$app" "$work/bin/pawlane" && cp "$client" "$work/bin/wayland_client" || skip "no pawlane beside the tests"
chmod 755 "$work/bin/"*

cat >"$work/inner.sh" <<'INNER'
#!/usr/bin/env bash
set -u
bin=$(dirname "$0")/bin
case $COMPOSITOR in
    sway) source "$bin/headless_sway.sh"; sway_start || exit $?; compositor=$sway
          swaymsg -t get_outputs | grep -q HEADLESS-2 || { echo "sway made one output only"; exit 77; }
          out=("" HEADLESS-1 HEADLESS-2 HEADLESS-3) ;;
    kwin) source "$bin/headless_kwin.sh"; kwin_start 1 "" 2 || exit $?; compositor=$kwin
          out=("" "${kwin_outputs[@]}") ;;
esac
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
# Outputs' left edges and sizes in layout points, and scales.
case $COMPOSITOR in
    sway) left=(0 0 1440 2880) width=(0 1440 1440 1440) height=(0 900 900 900) scale=(1 1 2 1) ;;
    kwin) left=(0 0 1440) width=(0 1440 720) height=(0 900 450) scale=(1 1 2) ;;
esac
# A rectangle of output n in its points, as a PPM at its resolution.
shoot() {  # <n> <x>,<y> <w>x<h> <file>
    local n=$1 x=${2%,*} y=${2#*,}
    case $COMPOSITOR in
        sway) grim -g "$((left[n] + x)),$y $3" -t ppm "$4" 2>/dev/null ;;
        kwin) if [ ${#kwin_origins[@]} -gt 0 ]; then
                  KWIN_SHOT_ORIGIN=${kwin_origins[n - 1]} KWIN_SHOT_SCALE=${scale[n]} "$bin/kwin_shot" "$2" "$3" "$4"
              else
                  "$bin/kwin_shot" "$((left[n] + x)),$y" "$3" "$4"
              fi 2>/dev/null ;;
    esac
}
# A pointer in layout points: sway's virtual pointer spans the layout, given
# in the first output's points; KWin's fake input takes the layout's.
click() {  # <layout x> <y> [left|right] [count]
    local wide
    if [ "$COMPOSITOR" = kwin ]; then "$bin/wayland_client" click "$@"; return; fi
    wide=$(swaymsg -t get_outputs | grep -A4 '"rect"' | awk '/"x"/ { x = $2 + 0 } /"width"/ { w = $2 + 0; if (x + w > m) m = x + w } END { print m }')
    "$bin/wayland_client" click $(($1 * 1440 / wide)) "$2" "${@:3}"
}
# What lies below the strip: a window on the first two, the bare output on
# the third. KWin's second is of another colour: its title, by which it is
# sent to its output, says the colour.
case $COMPOSITOR in
    sway) colour=("" "32 64 96" "32 64 96" "16 32 48") ;;
    kwin) colour=("" "32 64 96" "48 64 96") ;;
esac
# Whether output n shows its window at its top left corner.
covered() {
    shoot "$1" 10,10 40x40 "$HOME/corner$1.ppm" &&
        [ "$("$bin/wayland_client" band "$HOME/corner$1.ppm" ${colour[$1]} "${scale[$1]}" | cut -d' ' -f2)" = 0 ]
}
# A window below the strip on output n, over all of it: sway tiles it on the
# focused output, KWin maximizes it on the first and is told to move it.
window_on() {
    local n=$1
    [ "$COMPOSITOR" = sway ] && swaymsg focus output "${out[n]}" >/dev/null
    "$bin/wayland_client" window ${colour[n]} >"$HOME/window$n.log" 2>&1 &
    window_pid[n]=$!
    pids+=($!)
    for _ in $(seq 50); do grep -q ready "$HOME/window$n.log" && break; sleep 0.1; done
    grep -q ready "$HOME/window$n.log" || { echo "the window on output $n did not show"; return 1; }
    [ "$COMPOSITOR" = kwin ] && [ -z "${kwin_no_shots:-}" ] || return 0
    [ $n = 1 ] || kwin_to_output "backdrop ${colour[n]}" $((n - 1)) || return 1
    for _ in $(seq 50); do covered "$n" && return 0; sleep 0.1; done
    echo "KWin did not show the window on output $n"
    return 1
}
window_on 1 && window_on 2 || exit 1

PAWLANE_STRIP=wayland PAWLANE_TRACE=1 QT_QPA_PLATFORM=wayland "$bin/pawlane" >"$HOME/app.log" 2>&1 &
app=$!
pids+=($app)
# The strip stands in the bottom 120 points of each output.
band_top=780
band() { echo $((height[$1] - 900 + band_top)); }
# The drawn pixels of a rectangle of output n's bottom band: look <n> [x w].
look() {
    local n=$1 x=${2:-0} w=${3:-${width[$1]}}
    shoot "$n" "$x,$(band "$n")" "${w}x$((900 - band_top))" "$HOME/band$n.ppm" &&
        "$bin/wayland_client" band "$HOME/band$n.ppm" ${colour[n]} "${scale[n]}" | cut -d' ' -f2
}
surfaces_on() { grep -c "layer surface on output $1 " "$HOME/app.log"; }

for _ in $(seq 100); do [ "$(surfaces_on "${out[2]}")" -gt 0 ] && break; sleep 0.1; done
[ "$(surfaces_on "${out[1]}")" -gt 0 ] && grep -q "layer surface on output ${out[2]} at scale 2" "$HOME/app.log"
check "a layer surface on each output, at its scale" $? "$(grep strip: "$HOME/app.log" | head -5)"
# KWin 6.7 offers its screenshot interface without the OpenGL to serve it.
if [ -n "${kwin_no_shots:-}" ]; then
    [ $failed = 0 ] || exit 1
    echo "$kwin_no_shots: nothing more to check"
    exit 77
fi

# A pet in output n's band: something drawn, but not the whole band (the
# window below not shown).
pets_on() {
    local v
    v=$(look "$@")
    [ "${v:-0}" -gt 100 ] && [ "$v" -lt "$(awk -v w="${3:-${width[$1]}}" -v s="${scale[$1]}" 'BEGIN { print int(w * 60 * s * s) }')" ]
}
# Pets walk the whole strip: each output shows one in time.
seen1=1 seen2=1
for _ in $(seq 300); do
    [ $seen1 = 0 ] || { pets_on 1 && seen1=0; }
    [ $seen2 = 0 ] || { pets_on 2 && seen2=0; }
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
        [ $((x + 40)) -le "${width[n]}" ] || continue
        [ "$(look "$n" $((x - 40)) 80)" = 0 ] || continue
        before=$(grep -c press "$HOME/window$n.log")
        click $((left[n] + x)) $((height[n] - 5))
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
# on showing on the first, and come back on the second once it has gone. Its
# colour is its own, so any pixel not of it in the band is ours.
full_colour="48 96 144"
over_full() {
    shoot 2 "0,$(band 2)" "${width[2]}x$((900 - band_top))" "$HOME/full.ppm" &&
        "$bin/wayland_client" band "$HOME/full.ppm" $full_colour "${scale[2]}" | cut -d' ' -f2
}
[ "$COMPOSITOR" = sway ] && swaymsg focus output "${out[2]}" >/dev/null
"$bin/wayland_client" window $full_colour fullscreen >"$HOME/fullscreen.log" 2>&1 </dev/null &
full=$!
pids+=($full)
for _ in $(seq 50); do grep -q ready "$HOME/fullscreen.log" && break; sleep 0.1; done
# KWin opens every window on the first output.
[ "$COMPOSITOR" = kwin ] && kwin_to_output "backdrop $full_colour" 1
for _ in $(seq 50); do [ "$(over_full)" = 0 ] && break; sleep 0.1; done
covered=0 shown1=1
for _ in $(seq 30); do
    pixels=$(over_full)
    [ "${pixels:-1}" = 0 ] || covered=$((covered + 1))
    [ $shown1 = 0 ] || { pets_on 1 && shown1=0; }
    sleep 0.1
done
[ $covered = 0 ]
check "a full-screen window on the second output covers its stretch" $? "something over it in $covered looks of 30"
check "the first output's stretch shows pets beside it" $shown1 "nothing in its band"
kill $full
back2=1
for _ in $(seq 300); do pets_on 2 && { back2=0; break; }; sleep 0.1; done
check "the pets come back on the second output when the full-screen window has gone" $back2 "nothing in its band"

if [ "$COMPOSITOR" = kwin ]; then
    # The second output taken away with pets on it (its window closed first:
    # KWin would move it over the first), and given back.
    had=1
    for _ in $(seq 300); do pets_on 2 && { had=0; break; }; sleep 0.1; done
    kill "${window_pid[2]}"
    before=$(surfaces_on "${out[2]}")
    if ! refused=$("$bin/wayland_client" output "${out[2]}" disable 2>&1); then
        echo "******** KWin $("$bin/kwin_wayland" --version 2>/dev/null | sed -n 's/^kwin //p') does not take an output" \
            "away here ($refused): taking one away and giving it back is not checked ********"
        [ "${CI:-}" = true ] && failed=1
    else
        # Within a few seconds (KWin tells Qt of the output late under load),
        # before they walk far from the strip's new right end.
        back=1
        for _ in $(seq 60); do
            pets_on 1 1140 300 && { back=0; break; }
            sleep 0.1
        done
        [ $had = 0 ] && [ $back = 0 ]
        check "pets on an output taken away come back onto the strip" $? \
            "$([ $had = 0 ] && echo "nothing at the strip's new right end" || echo "no pet on the second output")"
        kill -0 $app 2>/dev/null
        check "the app runs on after an output went" $? "$(tail -5 "$HOME/app.log")"
        passes 1
        check "the empty strip passes clicks on output 1 after an output went" $? "the window saw no press"
        "$bin/wayland_client" output "${out[2]}" enable scale 2 position 1440 0
        check "KWin gives the second output back" $? "its output management refused"
        [ ${#kwin_origins[@]} -gt 0 ] && kwin_place_windows 1 >/dev/null
        for _ in $(seq 50); do [ "$(surfaces_on "${out[2]}")" -gt "$before" ] && break; sleep 0.1; done
        [ "$(surfaces_on "${out[2]}")" -gt "$before" ]
        check "the output given back gets its surface" $? "$(grep strip: "$HOME/app.log" | tail -3)"
        window_on 2
        check "a window opens on the output given back" $? "see above"
        seen2=1
        for _ in $(seq 300); do pets_on 2 && { seen2=0; break; }; sleep 0.1; done
        check "pets walk onto the output given back" $seen2 "nothing in its band"
        passes 2
        check "the empty strip passes clicks on the output given back" $? "the window saw no press"
    fi
    [ $failed = 0 ] || { echo "--- app log"; tail -20 "$HOME/app.log"; }
    exit $failed
fi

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
echo "layer-shell every-screen tests on a headless $compositor with two outputs as $sway_user"
sway_env "$work" CI="${CI:-}" COMPOSITOR="$compositor" WLR_HEADLESS_OUTPUTS=2
timeout 240 "${sway_cmd[@]}" dbus-run-session -- "$work/inner.sh"
status=$?
[ $status = 77 ] && skip "$compositor did not start here with two outputs, or cannot show the suite its screen (see above)"
exit $status
