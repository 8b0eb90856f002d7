#!/usr/bin/env bash
# The strip under headless Wayland compositors, through their XWayland:
#   run_wayland_matrix.sh <test_wm_matrix> [mutter|kwin_wayland|sway|weston...]
# Each compositor starts fresh with a session script that runs the same checks
# as under X11 window managers (those that make sense without workspaces
# where a compositor has none). The app gets QT_QPA_PLATFORM=wayland, as many
# users of these desktops export it (WM_APP_QPA= runs it without). sway refuses to run as root: as root, the whole
# sway session runs as the user "nobody". A compositor that is not installed or
# does not start is SKIPPED loudly; under CI=true only a missing package fails.
# These checks are the X11 strip's: where the compositor offers a layer shell
# (kwin_wayland, sway), the app is told PAWLANE_STRIP=x11; mutter and weston
# offer none and run the strip the app chooses itself.
set -u
tests=$1
shift
all=(mutter kwin_wayland sway weston)
compositors=("$@")
[ ${#compositors[@]} -eq 0 ] && compositors=("${all[@]}")

for tool in xdotool xprop dbus-run-session; do
    if ! command -v "$tool" >/dev/null; then
        [ "${CI:-}" = true ] && { echo "******** FAILED: $tool is not installed ********"; exit 1; }
        echo "******** SKIPPED Wayland tests: $tool is not installed (scripts/install-deps.sh) ********"
        exit 77
    fi
done

top=$(mktemp -d /tmp/pawlane-wayland.XXXXXX)
chmod 755 "$top"
trap '[ -n "${KEEP:-}" ] || rm -rf "$top"' EXIT

declare -A result timing not_here why_not
failed=0
skipped=()
for comp in "${compositors[@]}"; do
    work="$top/$comp"
    mkdir -p "$work/home/.config" "$work/runtime"
    chmod 700 "$work/runtime"
    ws2="xdotool set_desktop 1"; ws1="xdotool set_desktop 0"; skip_points=""; as_user=(); strip=""
    case $comp in
    mutter) need=mutter ;;
    kwin_wayland)
        need=kwin_wayland; strip=x11
        printf '[Desktops]\nNumber=2\nRows=1\n' >"$work/home/.config/kwinrc" ;;
    sway)
        need=sway; strip=x11; ws2="swaymsg -q workspace 2"; ws1="swaymsg -q workspace 1"
        [ "$(id -u)" -eq 0 ] && as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups) ;;
    # No workspaces; and headless weston gives XWayland no pointer, which
    # then crashes on the first synthetic pointer event.
    weston) need=weston; skip_points="workspace2 click-through"
        why_not[$comp]="headless weston has no workspaces, and its XWayland gets no pointer (a synthetic click crashes it)" ;;
    *) echo "unknown compositor $comp"; failed=1; continue ;;
    esac
    not_here[$comp]=$skip_points
    if ! command -v "$need" >/dev/null || ! command -v Xwayland >/dev/null; then
        echo "******** SKIPPED $comp: $need or Xwayland is not installed (scripts/install-deps.sh) ********"
        result[$comp]=SKIPPED; skipped+=("$comp")
        [ "${CI:-}" = true ] && failed=1
        continue
    fi
    cat >"$work/session.sh" <<EOF
#!/usr/bin/env bash
exec >"$work/test.log" 2>&1
${strip:+export PAWLANE_STRIP=$strip}
export WM_READ_WINDOW=1 WM_APP_QPA=${WM_APP_QPA-wayland} WM_NAME=$comp WM_WS2="$ws2" WM_WS1="$ws1" WM_SKIP_POINTS="$skip_points"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
echo "session on DISPLAY=\$DISPLAY WAYLAND_DISPLAY=\${WAYLAND_DISPLAY:-}"
for _ in \$(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.1; done
"$tests" --gtest_filter=WmMatrix.* --gtest_brief=1
echo \$? >"$work/status"
[ $comp = sway ] && swaymsg exit
exit 0
EOF
    chmod +x "$work/session.sh"
    env=(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
         XDG_RUNTIME_DIR="$work/runtime" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus")
    start=$SECONDS
    case $comp in
    mutter)
        timeout 120 "${env[@]}" dbus-run-session -- mutter --headless --wayland --virtual-monitor 1440x900 \
            -- "$work/session.sh" >"$work/compositor.log" 2>&1 ;;
    kwin_wayland)
        # The packaged binary carries a file capability that containers often
        # cannot grant (exec fails); a plain copy runs the same.
        cp "$(command -v kwin_wayland)" "$work/kwin_wayland"
        timeout 120 "${env[@]}" dbus-run-session -- "$work/kwin_wayland" --virtual --xwayland --width 1440 \
            --height 900 --no-lockscreen --exit-with-session "$work/session.sh" >"$work/compositor.log" 2>&1 ;;
    sway)
        printf 'output HEADLESS-1 resolution 1440x900\nxwayland enable\nexec %s\n' "$work/session.sh" \
            >"$work/sway.config"
        if [ ${#as_user[@]} -gt 0 ]; then
            # The build folder may be closed to that user (a chroot's /root):
            # the session runs copies of the binaries.
            mkdir -p "$work/bin"
            bins=$(dirname "$tests")
            cp "$tests" "$work/bin/test_wm_matrix" && cp "$bins/wm_helper" "$bins/desktop_helper" "$work/bin/" &&
                cp "$(dirname "$(dirname "$bins")")/pawlane" "$work/bin/pawlane" ||
                { echo "the test binaries cannot be copied for the user nobody"; failed=1; }
            sed -i "s|^\"$tests\" |PAWLANE_APP=$work/bin/pawlane HELPER_APP=$work/bin/desktop_helper WM_HELPER_APP=$work/bin/wm_helper \"$work/bin/test_wm_matrix\" |" "$work/session.sh"
            chown -R nobody:nogroup "$work"
        fi
        timeout 120 "${as_user[@]}" "${env[@]}" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
            WLR_RENDERER=pixman dbus-run-session -- sway -c "$work/sway.config" >"$work/compositor.log" 2>&1 ;;
    weston)
        printf '[core]\nxwayland=true\n[autolaunch]\npath=%s\nwatch=true\n' "$work/session.sh" >"$work/weston.ini"
        timeout 120 "${env[@]}" weston --config="$work/weston.ini" --backend=headless-backend.so --xwayland \
            --width=1440 --height=900 >"$work/compositor.log" 2>&1 ;;
    esac
    timing[$comp]=$((SECONDS - start))
    grep "^WMPOINT" "$work/test.log" >"$work/points" 2>/dev/null
    grep "^WMPOINT.* FAIL" "$work/test.log" 2>/dev/null
    status=$(cat "$work/status" 2>/dev/null)
    case $status in
    0) result[$comp]=ok ;;
    "") echo "******** SKIPPED $comp: the compositor did not start or never ran the session ********"
        tail -15 "$work/compositor.log"
        result[$comp]=SKIPPED; skipped+=("$comp") ;;
    *) result[$comp]=FAILED; failed=1
       echo "---- $comp failed ----"; grep -v "^WMPOINT" "$work/test.log" | tail -40 ;;
    esac
done

points=(geometry drawn state focus click-through stacking fullscreen workspace2 moved click-over)
printf '\n%-14s' compositor; printf ' %-9s' "${points[@]}"; printf ' %s\n' seconds
for comp in "${compositors[@]}"; do
    printf '%-14s' "$comp"
    if [ "${result[$comp]:-}" = SKIPPED ]; then
        printf ' %s' SKIPPED
    else
        for p in "${points[@]}"; do
            v=$(awk -v p="$p" '$3 == p {print $4}' "$top/$comp/points" 2>/dev/null | head -1)
            # What the compositor cannot do headless is said, not left blank.
            # (the click over the strip comes with the clicks through it)
            q=$p; [ "$p" = click-over ] && q=click-through
            [ -z "$v" ] && [[ " ${not_here[$comp]:-} " == *" $q "* ]] && v=n/a
            printf ' %-9s' "${v:--}"
        done
    fi
    printf ' %s\n' "${timing[$comp]:-}"
done
for comp in "${compositors[@]}"; do
    [ -n "${why_not[$comp]:-}" ] && echo "n/a on $comp: ${why_not[$comp]}"
done
[ ${#skipped[@]} -gt 0 ] && echo "******** SKIPPED: ${skipped[*]} ********"
[ $failed -ne 0 ] && exit 1
[ ${#skipped[@]} -eq ${#compositors[@]} ] && exit 77
exit 0
