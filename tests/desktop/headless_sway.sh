# A headless sway for the suites and the bench, sourced by their scripts. sway
# refuses to run as root: as root, everything inside runs as the user "nobody".
#
# Outside:  sway_prepare <work> <xwayland: force|disable> [scale] [config lines...]
#             makes <work>/{runtime,home,config/sway,bin} for that user, writes
#             the sway config (1440 x 900 points at the scale) and copies this
#             file into bin/; sets sway_user and sway_as (the command prefix
#             that becomes that user, empty when not root).
#           sway_own <paths...>: hands paths made later to that user.
#           sway_env <work> [VAR=value...]: prints nothing; sets sway_cmd, the
#             clean environment of the session plus the given variables, as that user.
# Inside:   source "$(dirname "$0")/bin/headless_sway.sh"; sway_start
#             starts sway on the config, waits for its socket and exports
#             WAYLAND_DISPLAY, SWAYSOCK and, with XWayland, DISPLAY; sets sway
#             (its pid). Returns 77 when sway or its XWayland did not start.

sway_user=nobody
sway_as=()

sway_prepare() {
    local work=$1 xwayland=$2 scale=${3:-1}
    shift 3 2>/dev/null || shift $#
    sway_as=()
    [ "$(id -u)" = 0 ] && sway_as=(setpriv --reuid="$sway_user" --regid="$(id -g "$sway_user")" --clear-groups --)
    chmod 755 "$work"
    mkdir -p "$work/runtime" "$work/home" "$work/config/sway" "$work/bin"
    chmod 700 "$work/runtime"
    cp "${BASH_SOURCE[0]}" "$work/bin/headless_sway.sh"
    {
        echo "xwayland $xwayland"
        # sway names its XWayland display in the environment of what it starts.
        echo "exec sh -c 'echo \"\$DISPLAY\" > \"\$HOME/display\"'"
        # The mode in pixels; the scale may be a fraction.
        echo "output HEADLESS-1 resolution $(awk -v s="$scale" 'BEGIN { printf "%dx%d", 1440 * s, 900 * s }')" \
            "scale $scale bg #102030 solid_color"
        echo "default_border none"
        echo "gaps inner 0"
        for line in "$@"; do echo "$line"; done
    } >"$work/config/sway/config"
    chmod 755 "$work/bin"
    sway_own "$work/runtime" "$work/home" "$work/config"
}

sway_own() {
    [ "$(id -u)" = 0 ] && chown -R "$sway_user" "$@"
    return 0
}

sway_env() {
    local work=$1
    shift
    sway_cmd=(env -i PATH="$PATH" LANG=C.UTF-8 HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config"
              DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus" "$@" "${sway_as[@]}")
}

sway_start() {
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman sway -c "$XDG_CONFIG_HOME/sway/config" \
        >"$HOME/sway.log" 2>&1 &
    sway=$!
    for _ in $(seq 100); do
        ls "$XDG_RUNTIME_DIR"/wayland-* >/dev/null 2>&1 && break
        kill -0 $sway 2>/dev/null || break
        sleep 0.1
    done
    if ! kill -0 $sway 2>/dev/null; then
        echo "sway did not start:"; tail -5 "$HOME/sway.log"; return 77
    fi
    export WAYLAND_DISPLAY=$(basename "$(ls "$XDG_RUNTIME_DIR"/wayland-* | grep -v lock | head -1)")
    export SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.* 2>/dev/null | head -1)
    grep -q "^xwayland force" "$XDG_CONFIG_HOME/sway/config" || return 0
    for _ in $(seq 100); do [ -s "$HOME/display" ] && break; sleep 0.1; done
    export DISPLAY=$(cat "$HOME/display" 2>/dev/null)
    if [ -z "$DISPLAY" ]; then
        echo "XWayland did not start:"; tail -5 "$HOME/sway.log"; kill $sway; return 77
    fi
}
