# A headless KWin for the suites, sourced by their scripts after
# headless_sway.sh, whose user, folders and clean environment it shares.
#
# Outside:  kwin_prepare <work>: sway_prepare's folders (the sway config stays
#             unused), a copy of kwin_wayland and this file in bin/.
# Inside:   source "$(dirname "$0")/bin/headless_kwin.sh"; kwin_start <scale> [xwayland] [second scale]
#             starts KWin on an output of 1440 x 900 points at the scale
#             (KWin takes fractions), waits for its socket and a way to read
#             its screen, and exports WAYLAND_DISPLAY and, with XWayland,
#             DISPLAY; sets kwin (its pid), kwin_output (the output's name)
#             and kwin_xvfb (the pid of its Xvfb, if any, to end with it),
#             and kwin_no_shots to the reason when its screenshots fail.
#             With a second scale, a second output of the same pixels at that
#             scale stands right of the first (set through KWin's output
#             management, which needs bin/wayland_client): kwin_outputs names
#             both, and nested, kwin_origins holds where each output's window
#             stands in the Xvfb (KWIN_SHOT_ORIGIN for kwin_shot).
#             Returns 77 when KWin or its XWayland did not start.
# The output is KWin's virtual one, read through its screenshot interface on
# the session bus. KWin 6 offers that interface only when it composites with
# OpenGL, which it does only on a GPU render node (/dev/dri/renderD*): without
# one, KWin 6 runs nested in a private Xvfb instead, its output a window
# filling that screen, which kwin_shot reads (KWIN_SHOT_DISPLAY, KWIN_SHOT_SCALE).
# Everything but the backend (layer shell, scaling, input, compositing) is the same.

kwin_prepare() {
    local work=$1
    sway_prepare "$work" disable 1
    # KWin loads its own Qt platform plugin only into a binary of that name;
    # the copy also drops the file capability, which a sandbox's bounding set
    # may refuse at exec.
    cp "$(command -v kwin_wayland)" "$work/bin/kwin_wayland" && cp "${BASH_SOURCE[0]}" "$work/bin/headless_kwin.sh"
}

# Whether KWin needs the nested output: KWin 6 or later with no render node.
kwin_nested() {
    ls /dev/dri/renderD* >/dev/null 2>&1 && return 1
    local version
    version=$("$(dirname "${BASH_SOURCE[0]}")/kwin_wayland" --version 2>/dev/null | sed -n 's/^kwin \([0-9]*\).*/\1/p')
    [ "${version:-5}" -ge 6 ]
}

# A private Xvfb of the outputs' size in pixels, side by side, for KWin's
# nested outputs; sets kwin_xvfb (its pid) and nested_display.
kwin_xvfb_start() {
    local scale=$1 count=${2:-1} size _
    size=$(awk -v s="$scale" -v n="$count" 'BEGIN { printf "%dx%d", n * int(1440 * s + 0.5), 900 * s + 0.5 }')
    rm -f "$HOME/xvfb.display"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$HOME/xvfb.display" >/dev/null \
        2>"$HOME/xvfb.log" &
    kwin_xvfb=$!
    for _ in $(seq 100); do [ -s "$HOME/xvfb.display" ] && break; sleep 0.05; done
    [ -s "$HOME/xvfb.display" ] || return 1
    nested_display=":$(head -1 "$HOME/xvfb.display")"
}

# KWin's saved output settings: its output at the scale, in pixels that make
# 1440 x 900 points; with a second scale, a second output of those pixels at
# that scale right of it.
kwin_output_settings() {
    awk -v s="$1" -v s2="${2:-}" 'BEGIN {
        w = int(1440 * s + 0.5); h = int(900 * s + 0.5)
        n = s2 == "" ? 1 : 2; scale[0] = s; scale[1] = s2
        printf "[{\"name\": \"outputs\", \"data\": ["
        for (i = 0; i < n; i++)
            printf "%s{\"connectorName\": \"X11-%d\", \"scale\": %s, \"mode\": {\"width\": %d, \"height\": %d, \"refreshRate\": 60000}}",
                i ? ", " : "", i, scale[i], w, h
        printf "]},\n {\"name\": \"setups\", \"data\": [{\"lidClosed\": false, \"outputs\": ["
        for (i = 0; i < n; i++)
            printf "%s{\"enabled\": true, \"outputIndex\": %d, \"position\": {\"x\": %d, \"y\": 0}, \"priority\": %d}",
                i ? ", " : "", i, i ? 1440 : 0, i
        printf "]}]}]\n"
    }'
}

# Nested, every output is a window at the Xvfb's top left corner: the second
# goes right of the first, where kwin_shot reads it.
kwin_place_windows() {
    # Called from kwin_start, or later by a suite, where the Xvfb is known by
    # what kwin_shot reads.
    local w h _ ids=() nested_display=${nested_display:-${KWIN_SHOT_DISPLAY:-}}
    w=$(awk -v s="$1" 'BEGIN { printf "%d", 1440 * s + 0.5 }') h=$(awk -v s="$1" 'BEGIN { printf "%d", 900 * s + 0.5 }')
    for _ in $(seq 50); do
        mapfile -t ids < <(DISPLAY=$nested_display xwininfo -root -children 2>/dev/null |
            awk -v size=" ${w}x$h+" '$1 ~ /^0x/ && index($0, size) { print $1 }')
        [ ${#ids[@]} -ge 2 ] && break
        sleep 0.1
    done
    [ ${#ids[@]} -ge 2 ] || { echo "KWin made ${#ids[@]} windows in its Xvfb, not 2"; return 1; }
    # X11-1's window is made second: its id is the higher.
    DISPLAY=$nested_display xdotool windowmove "$(printf '%s\n' "${ids[@]}" | sort | tail -1)" "$w" 0 || return 1
    kwin_origins=("0,0" "$w,0")
}

kwin_start() {
    local scale=$1 xwayland=() backend=(--virtual) nested_display="" second=${3:-} count=()
    [ "${2:-}" = xwayland ] && xwayland=(--xwayland)
    if [ -n "$second" ]; then
        count=(--output-count 2)
        # KWin 6 holds the pointer at the edge between outputs for a while (its
        # edge barrier), the synthetic one too: a click meant for the second
        # output would land on the first's edge.
        mkdir -p "${XDG_CONFIG_HOME:-$HOME/.config}"
        printf '%s\n' '[EdgeBarrier]' EdgeBarrier=0 CornerBarrier=false >"${XDG_CONFIG_HOME:-$HOME/.config}/kwinrc"
    fi
    kwin_output=Virtual-0 kwin_xvfb="" kwin_outputs=(Virtual-0 Virtual-1) kwin_origins=()
    unset KWIN_SHOT_DISPLAY KWIN_SHOT_SCALE
    if kwin_nested; then
        command -v Xvfb >/dev/null || { echo "KWin 6 without a render node needs Xvfb to show its output"; return 77; }
        kwin_xvfb_start "$scale" $((${#count[@]} ? 2 : 1)) ||
            { echo "Xvfb did not start:"; tail -5 "$HOME/xvfb.log"; kwin_stop_xvfb; return 77; }
        # KWin names its nested outputs by their backend. Nested, it takes the
        # output's scale from its saved output settings, not from --scale.
        backend=(--x11-display "$nested_display") kwin_output=X11-0 kwin_outputs=(X11-0 X11-1)
        mkdir -p "${XDG_CONFIG_HOME:-$HOME/.config}"
        kwin_output_settings "$scale" "$second" >"${XDG_CONFIG_HOME:-$HOME/.config}/kwinoutputconfig.json"
        export KWIN_SHOT_DISPLAY=$nested_display KWIN_SHOT_SCALE=$scale
        echo "KWin $("$(dirname "${BASH_SOURCE[0]}")/kwin_wayland" --version 2>/dev/null | sed -n 's/^kwin //p')" \
            "has no GPU render node here: it runs nested in Xvfb $nested_display, read from there"
    fi
    # KWin starts the program it is given once XWayland (if any) is up, with
    # DISPLAY set.
    printf '#!/bin/sh\necho "${DISPLAY:-}" >"$HOME/display.tmp" && mv "$HOME/display.tmp" "$HOME/display"\n' \
        >"$HOME/tell-display"
    chmod 755 "$HOME/tell-display"
    # No permission checks: the tests' fake input and screenshots are
    # interfaces KWin keeps for its own desktop's programs.
    KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
        "$(dirname "${BASH_SOURCE[0]}")/kwin_wayland" "${backend[@]}" "${count[@]}" --width 1440 --height 900 \
        --scale "$scale" "${xwayland[@]}" --no-lockscreen --no-global-shortcuts --no-kactivities -- "$HOME/tell-display" \
        >"$HOME/kwin.log" 2>&1 &
    kwin=$!
    local _
    for _ in $(seq 150); do
        ls "$XDG_RUNTIME_DIR"/wayland-* >/dev/null 2>&1 && break
        kill -0 $kwin 2>/dev/null || break
        sleep 0.1
    done
    if ! kill -0 $kwin 2>/dev/null || ! ls "$XDG_RUNTIME_DIR"/wayland-* >/dev/null 2>&1; then
        echo "KWin did not start:"; tail -5 "$HOME/kwin.log"; kwin_stop_xvfb; return 77
    fi
    export WAYLAND_DISPLAY=$(basename "$(ls "$XDG_RUNTIME_DIR"/wayland-* | grep -v lock | head -1)")
    if [ ${#xwayland[@]} -gt 0 ]; then
        for _ in $(seq 150); do [ -s "$HOME/display" ] && break; sleep 0.1; done
        export DISPLAY=$(cat "$HOME/display" 2>/dev/null)
        if [ -z "$DISPLAY" ]; then
            echo "XWayland did not start:"; tail -5 "$HOME/kwin.log"; kill $kwin; kwin_stop_xvfb; return 77
        fi
    fi
    if [ -n "$second" ]; then
        if [ -n "$nested_display" ]; then
            kwin_place_windows "$scale" || { kill $kwin; kwin_stop_xvfb; return 77; }
        else
            "$(dirname "${BASH_SOURCE[0]}")/wayland_client" output Virtual-1 scale "$second" position 1440 0 ||
                { echo "KWin did not set its second output"; kill $kwin; return 77; }
        fi
    fi
    [ -n "$nested_display" ] && return 0
    # The screenshot interface comes with the compositing, after the socket.
    local offered=0
    for _ in $(seq 100); do
        dbus-send --session --print-reply --dest=org.kde.KWin /org/kde/KWin/ScreenShot2 \
            org.freedesktop.DBus.Properties.Get string:org.kde.KWin.ScreenShot2 string:Version >/dev/null 2>&1 &&
            { offered=1; break; }
        sleep 0.1
    done
    kwin_no_shots=""
    if [ $offered = 1 ]; then
        # KWin 6.7 offers the interface with QPainter too, but cancels every
        # capture there: the suite then checks what it can without the screen.
        local shot error
        shot="$(dirname "${BASH_SOURCE[0]}")/kwin_shot"
        if [ -x "$shot" ] && ! error=$("$shot" 0,0 1x1 "$HOME/probe.ppm" 2>&1); then
            kwin_no_shots="KWin cancels its screenshots here (${error#kwin_shot: }$(ls /dev/dri/renderD* >/dev/null 2>&1 ||
                echo ", no GPU render node in /dev/dri"))"
        fi
        return 0
    fi
    # KWin 6's virtual output composites with OpenGL only on a GPU render node
    # (/dev/dri/renderD*); without one it paints with QPainter, and its
    # screenshot effect, OpenGL only, never loads.
    local how
    how=$(dbus-send --session --print-reply --dest=org.kde.KWin /KWin org.kde.KWin.supportInformation 2>/dev/null |
        grep -o "Compositing Type: [A-Za-z0-9]*")
    echo "KWin offers no screenshots (${how:-compositing type unknown}$(ls /dev/dri/renderD* >/dev/null 2>&1 ||
        echo ", no GPU render node in /dev/dri")):"
    tail -5 "$HOME/kwin.log"; kill $kwin; return 77
}

# Sends the window of that title to KWin's output of that index, through a
# script on its scripting interface: KWin opens every new window on the first
# output, and neither the pointer nor a window rule moves it there headless.
kwin_to_output() {  # <title> <index>
    printf '%s\n' 'const windows = workspace.windowList ? workspace.windowList() : workspace.clientList();' \
        "for (const w of windows) if (w.caption === \"$1\")" \
        "    workspace.sendClientToScreen(w, workspace.screens ? workspace.screens[$2] : $2);" >"$HOME/to-output.js"
    dbus-send --session --print-reply --dest=org.kde.KWin /Scripting org.kde.kwin.Scripting.loadScript \
        string:"$HOME/to-output.js" string:"to-output-$RANDOM" >/dev/null &&
        dbus-send --session --print-reply --dest=org.kde.KWin /Scripting org.kde.kwin.Scripting.start >/dev/null
}

kwin_stop_xvfb() {
    [ -n "${kwin_xvfb:-}" ] && kill "$kwin_xvfb" 2>/dev/null
    kwin_xvfb=""
    return 0
}
