#!/usr/bin/env bash
# What the pets cost the whole machine on a private Xvfb (1440x900) with
# openbox, against oneko at 30 Hz (one cat) in the same round. For each set-up
# (no compositing manager / xcompmgr; pointer still / sweeping) it runs oneko,
# the app with 1 pet, with 1 pet resting, with 10 pets, and with 10 pets in
# Sleepy mode, and 10 pets with "Every Screen" on the same 1440 points split
# into three RandR monitors of 480 (the same strip, the same pixels changing,
# three windows), and prints:
#   total     % of one core: process + X server + compositor (with the pointer
#             sweeping, less what the sweep alone costs the X server and compositor)
#   wake/s    the process's wake-ups a second (voluntary context switches), all its threads
#   peak RSS  the process's VmHWM
# and each of the app's figures as a ratio to oneko's, then which goals hold.
# "1 pet resting" is one shiba in Sleepy mode with Frequent breaks: it naps
# about nine tenths of the time (20-40 s naps, a second's run between them),
# as oneko's cat sleeps while the pointer is still; nothing else is changed.
# Rounds: every program once, in turn (oneko, 1 pet, resting, 10, Sleepy),
# [runs] times, so a slow drift of the machine touches each row alike. Each
# ratio is taken within its round; every figure is the median of the rounds,
# with their spread (min-max) for the total and the ratio; peak RSS the highest.
# With a second build dir ("before"), its app runs in the same rounds, each
# row next to the first build's, for a before/after from one run.
# Figures only: nothing here passes or fails a build.
#   bench/desktop_measure.sh [build dir] [seconds per run] [runs] [before build dir]
# On a headless sway (set-up "sway.still", XWayland running, pointer still) the
# app runs with the layer-shell strip and with the X11 strip through XWayland in
# the same rounds; total is process + sway + Xwayland (Xwayland counts in both:
# the menus of the native strip's app go through it too), and each round's
# native / XWayland ratio is printed under the table. As root, that session
# runs as "nobody" (sway refuses root), as the desktop suites run it.
# BENCH_SETUPS picks set-ups, e.g. "none.still sway.still" (default: all five);
# BENCH_ROWS picks the app's rows, e.g. "ten ten3" (default: all; oneko always runs).
set -u
build=${1:-build}
seconds=${2:-20}
rounds=${3:-3}
before=${4:-}
setupsWanted=${BENCH_SETUPS:-none.still none.sweep xcompmgr.still xcompmgr.sweep sway.still}
wanted() { case " $setupsWanted " in *" $1 "*) return 0 ;; esac; return 1; }
xvfbWanted=false
for key in none.still none.sweep xcompmgr.still xcompmgr.sweep; do wanted $key && xvfbWanted=true; done
app=$build/pawlane
tools=(/usr/games/oneko)
$xvfbWanted && tools+=(Xvfb openbox xcompmgr xdotool)
wanted sway.still && tools+=(sway Xwayland setpriv)
for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh)" >&2; exit 1; }
done
[ -x "$app" ] || { echo "build $app first" >&2; exit 1; }
[ -z "$before" ] || [ -x "$before/pawlane" ] || { echo "build $before/pawlane first" >&2; exit 1; }
[ "$rounds" -ge 1 ] 2>/dev/null || { echo "runs must be a number of at least 1" >&2; exit 1; }

work=$(mktemp -d /tmp/pawlane-bench.XXXXXX)
chmod 755 "$work"
pids=()
# oneko does not always leave on SIGTERM alone.
stop() {
    kill "$1" 2>/dev/null
    for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}
cleanup() {
    [ -n "${sweeper:-}" ] && stop "$sweeper"
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do stop "${pids[$i]}"; done
    rm -rf "$work"
}
trap cleanup EXIT

xvfb=""
if $xvfbWanted; then
    Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
    xvfb=$!
    pids+=("$xvfb")
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
    export DISPLAY=":$(head -1 "$work/display")"
    openbox --sm-disable >/dev/null 2>&1 &
    pids+=($!)
    sleep 1
fi

# CPU time of a process in nanoseconds, all its threads (the scheduler's own
# count: clock ticks of 10 ms are too coarse for a process that uses 1 %); 0 for none.
ticks() {
    [ -n "$1" ] || { echo 0; return; }
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{n += $1} END {printf "%.0f\n", n}'
}
# Wake-ups of every thread of a process: each time one slept and woke again
# (a voluntary context switch; being preempted on a busy machine is not one).
switches() {
    cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {n += $2} END {print n + 0}'
}
compositor=""

# The pointer sweeps back and forth across the middle of the screen, 40 px a
# step, moved as a mouse moves it (relative XTest motion; xdotool's absolute
# mousemove is a warp, which the server does not report as motion).
sweep() {
    xdotool mousemove 100 450
    while :; do
        for step in $(seq 31 | sed 's/.*/40/') $(seq 31 | sed 's/.*/-40/'); do
            xdotool mousemove_relative -- "$step" 0
            sleep 0.033
        done
    done
}

# Fresh preferences for each run; nothing of the user's own is touched.
prefs() {
    rm -rf "$work/xdg"
    mkdir -p "$work/xdg/config/pawlane" "$work/xdg/runtime"
    chmod 700 "$work/xdg/runtime"
    echo "{$1}" >"$work/xdg/config/pawlane/preferences.json"
    # The sway session's user writes its own files there.
    [ -n "${swayWork:-}" ] && sway_own "$work/xdg"
    return 0
}
# The Xvfb set-ups' apps stay on Xvfb, whatever session the bench runs from.
unset WAYLAND_DISPLAY
export XDG_CONFIG_HOME=$work/xdg/config XDG_DATA_HOME=$work/xdg/data XDG_RUNTIME_DIR=$work/xdg/runtime
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-bus" DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"

# measure <key> <command...>: warm up 5 s (the app sends the server each frame
# of its pack once, when first shown), then measure for $seconds. Leaves
# "total process xserver compositor wakeups rssMB" in $work/<key>.
measure() {
    local key=$1
    shift
    "$@" >/dev/null 2>&1 &
    local pid=$!
    sleep 5
    if ! kill -0 "$pid" 2>/dev/null; then echo "$key: did not keep running" >&2; echo "0 0 0 0 0 0" >"$work/$key"; return; fi
    local p0 x0 c0 w0 p1 x1 c1 w1 peak
    p0=$(ticks "$pid"); x0=$(ticks "$xvfb"); c0=$(ticks "$compositor"); w0=$(switches "$pid")
    sleep "$seconds"
    p1=$(ticks "$pid"); x1=$(ticks "$xvfb"); c1=$(ticks "$compositor"); w1=$(switches "$pid")
    peak=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
    [ "$pid" = "$$" ] || stop "$pid"
    awk -v p=$((p1 - p0)) -v x=$((x1 - x0)) -v c=$((c1 - c0)) -v w=$((w1 - w0)) -v hz=1e9 -v s="$seconds" \
        -v m="${peak:-0}" 'BEGIN { printf "%.3f %.3f %.3f %.3f %.1f %.1f\n",
            100*(p+x+c)/hz/s, 100*p/hz/s, 100*x/hz/s, 100*c/hz/s, w/s, m/1024 }' >"$work/$key"
}

# What the X server and compositor spend with no client of ours: the pointer alone.
baseline() {
    local x0 c0 x1 c1
    x0=$(ticks "$xvfb"); c0=$(ticks "$compositor")
    sleep "$seconds"
    x1=$(ticks "$xvfb"); c1=$(ticks "$compositor")
    awk -v x=$((x1 - x0)) -v c=$((c1 - c0)) -v hz=1e9 -v s="$seconds" 'BEGIN { printf "%.3f\n", 100*(x+c)/hz/s }'
}

ten='"petCounts": {"shiba": 2, "corgi": 1, "golden": 1, "husky": 1, "dalmatian": 1, "cat": 1, "fox": 1, "rabbit": 1, "penguin": 1}'
runNames=(oneko ${BENCH_ROWS:-one rest ten ten3 sleepy})
hasRow() { case " ${runNames[*]} " in *" $1 "*) return 0 ;; esac; return 1; }
label() {
    case $1 in
    oneko) echo "oneko, 1 cat" ;;
    one.wl) echo "pawlane, 1 pet, native strip" ;;
    one.x11) echo "pawlane, 1 pet, XWayland strip" ;;
    ten.wl) echo "pawlane, 10 pets, native strip" ;;
    ten.x11) echo "pawlane, 10 pets, XWayland strip" ;;
    one) echo "pawlane, 1 pet" ;;
    rest) echo "pawlane, 1 pet resting" ;;
    ten) echo "pawlane, 10 pets" ;;
    ten3) echo "pawlane, 10 pets, 3 screens" ;;
    sleepy) echo "pawlane, 10 Sleepy" ;;
    esac
}
# measureApp <key> <run> <pawlane binary> [command prefix...]: the app with that run's preferences.
measureApp() {
    local key=$1 run=$2 binary=$3
    shift 3
    case $run in
    one) prefs '"petCounts": {"shiba": 1}' ;;
    rest) prefs '"petCounts": {"shiba": 1}, "modeIdx": 2, "restIdx": 0' ;;
    ten) prefs "$ten" ;;
    ten3)
        prefs "$ten, \"allScreens\": true"
        xrandr --setmonitor '*A' 480/127x900/238+0+0 screen --setmonitor B 480/127x900/238+480+0 none \
            --setmonitor C 480/127x900/238+960+0 none
        ;;
    sleepy) prefs "$ten, \"modeIdx\": 2" ;;
    esac
    measure "$key" "$@" "$binary"
    [ "$run" = ten3 ] && xrandr --delmonitor A --delmonitor B --delmonitor C
    return 0
}

# report <set-up key> <label> <background %> <X server's name> <compositor's name> <runs...>
report() {
    local key=$1 label=$2 base=$3 xName=$4 cName=$5 run r f
    shift 5
    printf -- "-- %s (median of %d rounds; min-max in brackets)\n" "$label" "$rounds"
    printf "   %-32s %-20s %8s %8s %8s %8s %8s   %-22s %6s %6s\n" "" "total %" "process" "$xName" "$cName" "wake/s" \
        "peak MB" "total / oneko" "wake" "RSS"
    local rows=(oneko)
    for run in "${@:2}"; do
        rows+=("$run")
        [ -n "$before" ] && rows+=("b_$run")
    done
    for run in "${rows[@]}"; do
        for ((r = 1; r <= rounds; r++)); do
            f="$work/$key.$run.r$r"
            [ -s "$f" ] || continue
            echo "$(cat "$work/$key.oneko.r$r") $(cat "$f")"
        done | awk -v base="$base" -v name="$(label "${run#b_}")$( [ "${run#b_}" != "$run" ] && echo " (before)")" \
            -v oneko="$([ "$run" = oneko ] && echo 1 || echo 0)" '
            function median(a, n,   i, j, t) {
                for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
                return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
            }
            function low(a, n,   i, m) { m = a[1]; for (i = 2; i <= n; i++) if (a[i] < m) m = a[i]; return m }
            function high(a, n,   i, m) { m = a[1]; for (i = 2; i <= n; i++) if (a[i] > m) m = a[i]; return m }
            {
                n++
                ot = $1 - base; t = $7 - base
                if (t < 0) t = 0
                if (ot <= 0) ot = 0.001
                tot[n] = t; pr[n] = $8; xs[n] = $9; cm[n] = $10; wk[n] = $11; rss[n] = $12
                rt[n] = t / ot; rw[n] = $11 / ($5 > 0 ? $5 : 1); rr[n] = $12 / ($6 > 0 ? $6 : 1)
            }
            END {
                if (!n) { printf "   %-32s (no run)\n", name; exit }
                lo = low(tot, n); hi = high(tot, n); peak = high(rss, n)
                printf "   %-32s %5.2f (%4.2f-%4.2f) %8.2f %8.2f %8.2f %8.1f %8.1f", name, median(tot, n), lo, hi,
                    median(pr, n), median(xs, n), median(cm, n), median(wk, n), peak
                if (!oneko) {
                    lo = low(rt, n); hi = high(rt, n)
                    printf "   %5.2fx (%4.2f-%4.2f) %5.2fx %5.2fx", median(rt, n), lo, hi, median(rw, n), median(rr, n)
                }
                printf "\n"
            }'
    done
    [ "$base" != "0" ] && printf "   (total is above the sweep alone: X server + compositor %.2f %%)\n" "$base"
}

setups=()
runs() {
    local comp=$1 pointer=$2 key="$1.$2" r run
    case " $setupsWanted " in *" $key "*) ;; *) return ;; esac
    if [ "$pointer" = sweep ]; then
        sweep >/dev/null 2>&1 &
        sweeper=$!
        sleep 1
        baseline >"$work/$key.base.r0"
    else
        xdotool mousemove 720 300
    fi
    for ((r = 1; r <= rounds; r++)); do
        measure "$key.oneko.r$r" /usr/games/oneko -time 33000
        for run in "${runNames[@]:1}"; do
            measureApp "$key.$run.r$r" "$run" "$app"
            [ -n "$before" ] && measureApp "$key.b_$run.r$r" "$run" "$before/pawlane"
        done
    done
    if [ "$pointer" = sweep ]; then
        baseline >"$work/$key.base.r1"
        stop "$sweeper"
        sweeper=""
        awk '{ n++; s += $1 } END { printf "%.3f\n", s / n }' "$work/$key".base.r* >"$work/$key.base"
    else
        echo 0 >"$work/$key.base"
    fi
    setups+=("$key")
}

# The sway set-up: one session for all its rounds, as its user. Its X server
# is sway's Xwayland, its compositor sway itself.
swayWork=""
swayRuns=(one.wl one.x11 ten.wl ten.x11)
swaySession() {
    wanted sway.still || return 0
    swayWork=$work/sway
    mkdir -p "$swayWork"
    source "$(dirname "$0")/../tests/desktop/headless_sway.sh"
    sway_prepare "$swayWork" force 1
    # Copies the session's user can run wherever the build trees are.
    cp "$app" "$swayWork/bin/pawlane"
    [ -n "$before" ] && cp "$before/pawlane" "$swayWork/bin/pawlane-before"
    chmod 755 "$swayWork/bin/"*
    cat >"$swayWork/inner.sh" <<'INNER'
#!/usr/bin/env bash
source "$(dirname "$0")/bin/headless_sway.sh"
sway_start || exit $?
echo "$WAYLAND_DISPLAY $DISPLAY $sway" >"$HOME/session"
wait $sway
INNER
    chmod 755 "$swayWork/inner.sh"
    sway_env "$swayWork"
    "${sway_cmd[@]}" bash "$swayWork/inner.sh" >"$swayWork/inner.log" 2>&1 &
    local inner=$!
    for _ in $(seq 100); do [ -s "$swayWork/home/session" ] && break; kill -0 $inner 2>/dev/null || break; sleep 0.1; done
    local wl xdisplay
    read -r wl xdisplay compositor <"$swayWork/home/session" 2>/dev/null
    [ -n "$compositor" ] && pids+=("$compositor")
    # wlroots starts Xwayland through a double fork: it is found by its display.
    xvfb=""
    local p
    for p in $(pgrep -x Xwayland); do
        tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null | grep -q -- " $xdisplay " && xvfb=$p
    done
    if [ -z "$xvfb" ]; then
        echo "sway or its XWayland did not start:" >&2; cat "$swayWork/inner.log" >&2
        swayWork=""
        return 0
    fi
    # Both strips' apps: fresh preferences, no session bus, the session's displays.
    local common=(WAYLAND_DISPLAY="$wl" DISPLAY="$xdisplay" XDG_CONFIG_HOME="$work/xdg/config"
                  XDG_DATA_HOME="$work/xdg/data" DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus")
    sway_env "$swayWork" DISPLAY="$xdisplay"
    local oneko=("${sway_cmd[@]}")
    sway_env "$swayWork" "${common[@]}" PAWLANE_STRIP=wayland
    local native=("${sway_cmd[@]}")
    sway_env "$swayWork" "${common[@]}" PAWLANE_STRIP=x11
    local x11=("${sway_cmd[@]}")
    local key=sway.still r run bin
    for ((r = 1; r <= rounds; r++)); do
        measure "$key.oneko.r$r" "${oneko[@]}" /usr/games/oneko -time 33000
        for run in "${swayRuns[@]}"; do
            for bin in pawlane ${before:+pawlane-before}; do
                local prefix=""
                [ $bin = pawlane-before ] && prefix=b_
                if [ "${run#*.}" = wl ]; then
                    measureApp "$key.$prefix$run.r$r" "${run%.*}" "$swayWork/bin/$bin" "${native[@]}"
                else
                    measureApp "$key.$prefix$run.r$r" "${run%.*}" "$swayWork/bin/$bin" "${x11[@]}"
                fi
            done
        done
    done
}

echo "Each run: ${seconds} s after 5 s warm-up; % of one core; $rounds rounds."
$xvfbWanted && echo "Xvfb set-ups on $DISPLAY (1440x900, openbox)."
wanted sway.still && echo "sway set-up: headless sway 1.7 at 1440x900, its Xwayland started at once, as $([ "$(id -u)" = 0 ] && echo nobody || id -un)."
[ -n "$before" ] && echo "Rows marked (before): $before/pawlane, in the same rounds as $app."
echo "Load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
runs none still
runs none sweep
if $xvfbWanted; then
    xcompmgr >/dev/null 2>&1 &
    compositor=$!
    pids+=("$compositor")
    sleep 1
fi
runs xcompmgr still
runs xcompmgr sweep
compositor=""
swaySession
echo "Load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo

for key in "${setups[@]}"; do
    case $key in
    none.still) label="no compositor, pointer still" ;;
    none.sweep) label="no compositor, pointer sweeping" ;;
    xcompmgr.still) label="xcompmgr, pointer still" ;;
    xcompmgr.sweep) label="xcompmgr, pointer sweeping" ;;
    esac
    report "$key" "$label" "$(cat "$work/$key.base")" X compmgr "${runNames[@]}"
done
if [ -n "$swayWork" ]; then
    report sway.still "headless sway with XWayland, pointer still" 0 Xwayland sway oneko "${swayRuns[@]}"
    # Each round's native total over its XWayland total, per pack and build.
    for prefix in "" ${before:+b_}; do
        for pack in one ten; do
            for ((r = 1; r <= rounds; r++)); do
                echo "$(cat "$work/sway.still.${prefix}$pack.wl.r$r") $(cat "$work/sway.still.${prefix}$pack.x11.r$r")"
            done | awk -v name="$(label $pack.wl | sed 's/, native strip//')${prefix:+ (before)}" \
                -v file="$work/sway.${prefix}ratios" -v pack="$pack" '
                function median(a, n,   i, j, t) {
                    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
                    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
                }
                { n++; r[n] = $1 / ($7 > 0 ? $7 : 0.001); if (n == 1 || r[n] < lo) lo = r[n]; if (n == 1 || r[n] > hi) hi = r[n] }
                END {
                    m = median(r, n)
                    printf "   native / XWayland strip, %-24s %5.2fx (%4.2f-%4.2f)\n", name ":", m, lo, hi
                    printf "%s %.2f\n", pack, m >> file
                }'
        done
    done
fi
echo

# The goals, on the medians of the per-round ratios, over every set-up each names.
# goals [prefix]: "" for the build under test, "b_" for the before build.
goals() {
    local prefix=$1 key r
    for key in "${setups[@]}"; do
        for ((r = 1; r <= rounds; r++)); do
            echo "$key $r $(cat "$work/$key.base") $(cat "$work/$key.oneko.r$r") $(cat "$work/$key.${prefix}one.r$r") $(cat "$work/$key.${prefix}ten.r$r")"
        done
    done | awk '
        function held(ok) { return ok ? "holds" : "MISSED" }
        function median(a, n,   i, j, t) {
            for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
            return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
        }
        {
            key = $1; base = $3; o = $4 - base; if (o <= 0) o = 0.001
            one = $10 - base; ten = $16 - base; if (one < 0) one = 0; if (ten < 0) ten = 0
            n[key]++; k = n[key]
            r1[key, k] = one / o; r10[key, k] = ten / o
            w1[key, k] = $14; w10[key, k] = $20; rss10[key, k] = $21
            keys[key] = 1
        }
        END {
            g1 = g2 = g3 = g4 = 1
            for (key in keys) {
                m = n[key]
                for (k = 1; k <= m; k++) { a[k] = r1[key, k]; b[k] = r10[key, k]; c[k] = w1[key, k]; d[k] = w10[key, k] }
                one = median(a, m); ten = median(b, m); wake1 = median(c, m); wake10 = median(d, m)
                peak = 0; for (k = 1; k <= m; k++) if (rss10[key, k] > peak) peak = rss10[key, k]
                if (one > 1.0) { g1 = 0; m1 = m1 sprintf(" %s %.2fx", key, one) }
                limit = (key ~ /^none/) ? 3.5 : 1.75
                if (ten > limit) { g2 = 0; m2 = m2 sprintf(" %s %.2fx", key, ten) }
                if (key ~ /still$/ && (wake1 > 31 || wake10 > 31)) { g3 = 0; m3 = m3 " " key }
                if (peak > 30) { g4 = 0; m4 = m4 sprintf(" %s %.1f MB", key, peak) }
            }
            printf "1 running pet <= 1.0x oneko: %s%s\n", held(g1), m1
            printf "10 pets <= 3.5x oneko (no compositor) / 1.75x (xcompmgr): %s%s\n", held(g2), m2
            printf "<= 31 wake-ups/s, pointer still: %s%s\n", held(g3), m3
            printf "10 pets peak RSS <= 30 MB: %s%s\n", held(g4), m4
        }'
}
# The native strip costs less than the X11 one through XWayland, both packs.
# swayGoal [prefix]
swayGoal() {
    [ -n "$swayWork" ] || return 0
    awk '$2 >= 1 { bad = bad sprintf(" %s pets %.2fx", $1 == "one" ? 1 : 10, $2) }
        END { printf "native strip < XWayland strip (sway, 1 and 10 pets): %s%s\n", bad ? "MISSED" : "holds", bad }' \
        "$work/sway.${1:-}ratios"
}
# Ten pets on three screens against ten on one, per set-up: the median of the
# per-round ratios of their totals (above the background).
screensGoal() {
    local prefix=$1 key r
    for key in "${setups[@]}"; do
        for ((r = 1; r <= rounds; r++)); do
            [ -s "$work/$key.${prefix}ten3.r$r" ] || continue
            echo "$key $(cat "$work/$key.base") $(cut -d' ' -f1 "$work/$key.${prefix}ten.r$r") $(cut -d' ' -f1 "$work/$key.${prefix}ten3.r$r")"
        done
    done | awk '
        function median(a, n,   i, j, t) {
            for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
            return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
        }
        { one = $3 - $2; three = $4 - $2; if (one <= 0) one = 0.001; if (three < 0) three = 0
          n[$1]++; r[$1, n[$1]] = three / one; keys[$1] = 1 }
        END {
            ok = 1
            for (key in keys) {
                for (k = 1; k <= n[key]; k++) a[k] = r[key, k]
                m = median(a, n[key]); line = line sprintf(" %s %.2fx", key, m)
                if (m > 1.15) ok = 0
            }
            if (line) printf "10 pets on 3 screens within 15 %% of 10 on 1: %s%s\n", ok ? "holds" : "MISSED", line
        }'
}
echo "Goals ($app):"
[ ${#setups[@]} -gt 0 ] && { ! hasRow one || ! hasRow ten || goals ""; } && screensGoal ""
swayGoal
if [ -n "$before" ]; then
    echo "Goals (before: $before/pawlane):"
    [ ${#setups[@]} -gt 0 ] && { ! hasRow one || ! hasRow ten || goals b_; }
    swayGoal b_
fi
