#!/usr/bin/env bash
# What the pets cost the whole machine on a private Xvfb (1440x900) with
# openbox, against oneko at 30 Hz (one cat) in the same run. For each set-up
# (no compositing manager / xcompmgr; pointer still / sweeping) it runs oneko,
# the app with 1 pet, with 10 pets, and with 10 pets in Sleepy mode, and prints:
#   total     % of one core: process + X server + compositor (with the pointer
#             sweeping, less what the sweep alone costs the X server and compositor)
#   wake/s    the process's wake-ups a second (voluntary context switches), all its threads
#   peak RSS  the process's VmHWM
# and each of the app's figures as a ratio to oneko's, then which goals hold.
# Every figure is the mean of [runs] runs (peak RSS: the highest), taken in turn
# (oneko, 1 pet, 10, Sleepy, then again), so a slow drift of the machine
# touches each row alike.
# Figures only: nothing here passes or fails a build.
#   bench/desktop_measure.sh [build dir] [seconds per run] [runs]
set -u
build=${1:-build}
seconds=${2:-20}
rounds=${3:-2}
app=$build/pawlane
for tool in Xvfb openbox xcompmgr xdotool /usr/games/oneko; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh)" >&2; exit 1; }
done
[ -x "$app" ] || { echo "build $app first" >&2; exit 1; }

work=$(mktemp -d /tmp/pawlane-bench.XXXXXX)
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

Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
pids+=("$xvfb")
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -1 "$work/display")"
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
sleep 1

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

# The pointer sweeps back and forth across the middle of the screen.
sweep() {
    while :; do
        for x in $(seq 100 40 1340) $(seq 1340 -40 100); do
            xdotool mousemove "$x" 450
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
}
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
# report <set-up key> <label> <background %>
report() {
    local key=$1 label=$2 base=$3
    printf -- "-- %s\n" "$label"
    printf "   %-22s %8s %8s %8s %8s %8s %9s   %s\n" "" "total %" "process" "X" "compmgr" "wake/s" "peak MB" "ratio to oneko (total, wake, RSS)"
    local run
    for run in oneko one ten sleepy; do
        awk -v base="$base" -v run="$run" -v o="$(cat "$work/$key.oneko")" -v f="$(cat "$work/$key.$run")" 'BEGIN {
            names["oneko"] = "oneko, 1 cat"; names["one"] = "pawlane, 1 pet"
            names["ten"] = "pawlane, 10 pets"; names["sleepy"] = "pawlane, 10 Sleepy"
            split(o, O, " "); split(f, F, " ")
            t = F[1] - base; ot = O[1] - base
            if (t < 0) t = 0
            if (ot <= 0) ot = 0.001
            printf "   %-22s %8.2f %8.2f %8.2f %8.2f %8.1f %9.1f", names[run], t, F[2], F[3], F[4], F[5], F[6]
            if (run != "oneko") printf "   %5.2fx %5.2fx %5.2fx", t / ot, F[5] / (O[5] > 0 ? O[5] : 1), F[6] / (O[6] > 0 ? O[6] : 1)
            printf "\n"
        }'
    done
    [ "$base" != "0" ] && printf "   (total is above the sweep alone: X server + compositor %.2f %%)\n" "$base"
}

# mean <key>: the runs' figures of <key> in one line, peak RSS the highest.
mean() {
    cat "$work/$1".r* | awk '{ for (i = 1; i <= NF; i++) { sum[i] += $i; if ($i > top[i]) top[i] = $i } n++ }
        END { printf "%.3f %.3f %.3f %.3f %.1f %.1f\n", sum[1]/n, sum[2]/n, sum[3]/n, sum[4]/n, sum[5]/n, top[6] }'
}

setups=()
runs() {
    local comp=$1 pointer=$2 key="$1.$2" r run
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
        prefs '"petCounts": {"shiba": 1}'
        measure "$key.one.r$r" "$app"
        prefs "$ten"
        measure "$key.ten.r$r" "$app"
        prefs "$ten, \"modeIdx\": 2"
        measure "$key.sleepy.r$r" "$app"
    done
    if [ "$pointer" = sweep ]; then
        baseline >"$work/$key.base.r1"
        stop "$sweeper"
        sweeper=""
        awk '{ n++; s += $1 } END { printf "%.3f\n", s / n }' "$work/$key".base.r* >"$work/$key.base"
    else
        echo 0 >"$work/$key.base"
    fi
    for run in oneko one ten sleepy; do mean "$key.$run" >"$work/$key.$run"; done
    setups+=("$key")
}

echo "Each run: ${seconds} s after 5 s warm-up on $DISPLAY (1440x900, openbox); % of one core; mean of $rounds runs."
echo "Load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
runs none still
runs none sweep
xcompmgr >/dev/null 2>&1 &
compositor=$!
pids+=("$compositor")
sleep 1
runs xcompmgr still
runs xcompmgr sweep
echo "Load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo

for key in "${setups[@]}"; do
    case $key in
    none.still) label="no compositor, pointer still" ;;
    none.sweep) label="no compositor, pointer sweeping" ;;
    xcompmgr.still) label="xcompmgr, pointer still" ;;
    xcompmgr.sweep) label="xcompmgr, pointer sweeping" ;;
    esac
    report "$key" "$label" "$(cat "$work/$key.base")"
done
echo

# The goals, each over every set-up it names.
goals() {
    for key in "${setups[@]}"; do
        echo "$key $(cat "$work/$key.base") $(cat "$work/$key.oneko") $(cat "$work/$key.one") $(cat "$work/$key.ten") $(cat "$work/$key.sleepy")"
    done | awk '
        function held(ok) { return ok ? "holds" : "MISSED" }
        BEGIN { g1 = g2 = g3 = g4 = g5 = 1 }
        {
            base = $2; o = $3 - base; one = $9 - base; ten = $15 - base; sleepy = $21 - base
            if (one > o) { g1 = 0; m1 = m1 " " $1 }
            limit = ($1 ~ /^none/) ? 4 : 2
            if (ten > limit * o) { g2 = 0; m2 = m2 " " $1 }
            if ($1 ~ /still$/ && ($13 > 31 || $19 > 31 || $25 > 31)) { g3 = 0; m3 = m3 " " $1 }
            if ($20 > 30) { g4 = 0; m4 = m4 " " $1 }
            if (sleepy > ten / 2) { g5 = 0; m5 = m5 " " $1 }
        }
        END {
            printf "Goals: 1 pet <= oneko: %s%s; 10 pets <= 4x oneko (no compositor) / 2x (xcompmgr): %s%s;", held(g1), m1, held(g2), m2
            printf " <= 31 wake-ups/s pointer still: %s%s; 10 pets peak RSS <= 30 MB: %s%s;", held(g3), m3, held(g4), m4
            printf " resting pack <= half a running one: %s%s\n", held(g5), m5
        }'
}
goals
