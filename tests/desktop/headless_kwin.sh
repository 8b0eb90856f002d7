# A headless KWin for the suites, sourced by their scripts after
# headless_sway.sh, whose user, folders and clean environment it shares.
#
# Outside:  kwin_prepare <work>: sway_prepare's folders (the sway config stays
#             unused), a copy of kwin_wayland and this file in bin/.
# Inside:   source "$(dirname "$0")/bin/headless_kwin.sh"; kwin_start <scale> [xwayland]
#             starts KWin on a virtual output of 1440 x 900 points at the
#             scale (KWin takes fractions), waits for its socket and its
#             screenshot interface on the session bus, and exports
#             WAYLAND_DISPLAY and, with XWayland, DISPLAY; sets kwin (its
#             pid), and kwin_no_shots to the reason when its screenshots
#             fail. Returns 77 when KWin or its XWayland did not start.

kwin_prepare() {
    local work=$1
    sway_prepare "$work" disable 1
    # KWin loads its own Qt platform plugin only into a binary of that name;
    # the copy also drops the file capability, which a sandbox's bounding set
    # may refuse at exec.
    cp "$(command -v kwin_wayland)" "$work/bin/kwin_wayland" && cp "${BASH_SOURCE[0]}" "$work/bin/headless_kwin.sh"
}

kwin_start() {
    local scale=$1 xwayland=()
    [ "${2:-}" = xwayland ] && xwayland=(--xwayland)
    # KWin starts the program it is given once XWayland (if any) is up, with
    # DISPLAY set.
    printf '#!/bin/sh\necho "${DISPLAY:-}" >"$HOME/display.tmp" && mv "$HOME/display.tmp" "$HOME/display"\n' \
        >"$HOME/tell-display"
    chmod 755 "$HOME/tell-display"
    # No permission checks: the tests' fake input and screenshots are
    # interfaces KWin keeps for its own desktop's programs.
    KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
        "$(dirname "${BASH_SOURCE[0]}")/kwin_wayland" --virtual --width 1440 --height 900 --scale "$scale" \
        "${xwayland[@]}" --no-lockscreen --no-global-shortcuts --no-kactivities -- "$HOME/tell-display" \
        >"$HOME/kwin.log" 2>&1 &
    kwin=$!
    local _
    for _ in $(seq 150); do
        ls "$XDG_RUNTIME_DIR"/wayland-* >/dev/null 2>&1 && break
        kill -0 $kwin 2>/dev/null || break
        sleep 0.1
    done
    if ! kill -0 $kwin 2>/dev/null || ! ls "$XDG_RUNTIME_DIR"/wayland-* >/dev/null 2>&1; then
        echo "KWin did not start:"; tail -5 "$HOME/kwin.log"; return 77
    fi
    export WAYLAND_DISPLAY=$(basename "$(ls "$XDG_RUNTIME_DIR"/wayland-* | grep -v lock | head -1)")
    if [ ${#xwayland[@]} -gt 0 ]; then
        for _ in $(seq 150); do [ -s "$HOME/display" ] && break; sleep 0.1; done
        export DISPLAY=$(cat "$HOME/display" 2>/dev/null)
        if [ -z "$DISPLAY" ]; then
            echo "XWayland did not start:"; tail -5 "$HOME/kwin.log"; kill $kwin; return 77
        fi
    fi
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
