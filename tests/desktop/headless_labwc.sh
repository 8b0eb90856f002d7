# A headless labwc for the layer-shell suite, sourced by its script after
# headless_sway.sh, whose user, folders and clean environment it shares.
#
# Outside:  labwc_prepare <work>: sway_prepare's folders and labwc's config
#             (client-side decorations, nothing at start), this file in bin/.
# Inside:   source "$(dirname "$0")/bin/headless_labwc.sh"; labwc_start <scale> [xwayland]
#             starts labwc on wlroots' headless backend, sets its output to
#             1440 x 900 points at the scale with wlr-randr, waits for it and
#             exports WAYLAND_DISPLAY (and, with XWayland, DISPLAY); sets labwc
#             (its pid). Returns 77 when labwc or its XWayland did not start.

labwc_prepare() {
    local work=$1
    sway_prepare "$work" disable 1
    mkdir -p "$work/config/labwc"
    # No title bars: a maximized window covers the whole output, as sway's tiles do.
    cat >"$work/config/labwc/rc.xml" <<'XML'
<?xml version="1.0"?>
<labwc_config>
  <core><decoration>client</decoration></core>
  <theme><cornerRadius>0</cornerRadius></theme>
</labwc_config>
XML
    cp "${BASH_SOURCE[0]}" "$work/bin/headless_labwc.sh"
    sway_own "$work/config"
}

labwc_start() {
    local scale=$1
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman labwc -C "$XDG_CONFIG_HOME/labwc" \
        >"$HOME/labwc.log" 2>&1 &
    labwc=$!
    local _
    for _ in $(seq 100); do
        ls "$XDG_RUNTIME_DIR"/wayland-* >/dev/null 2>&1 && break
        kill -0 $labwc 2>/dev/null || break
        sleep 0.1
    done
    if ! kill -0 $labwc 2>/dev/null || ! ls "$XDG_RUNTIME_DIR"/wayland-* >/dev/null 2>&1; then
        echo "labwc did not start:"; tail -5 "$HOME/labwc.log"; return 77
    fi
    export WAYLAND_DISPLAY=$(basename "$(ls "$XDG_RUNTIME_DIR"/wayland-* | grep -v lock | head -1)")
    local mode
    mode=$(awk -v s="$scale" 'BEGIN { printf "%dx%d", 1440 * s, 900 * s }')
    for _ in $(seq 50); do
        wlr-randr --output HEADLESS-1 --custom-mode "$mode" --scale "$scale" >/dev/null 2>&1 && break
        sleep 0.1
    done
    wlr-randr 2>/dev/null | grep -q "$mode px" || {
        echo "labwc's output is not $mode:"; wlr-randr 2>&1 | head -5; kill $labwc; return 77
    }
}
