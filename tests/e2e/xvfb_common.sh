# Shared by the Xvfb scripts (sourced, not run): a work directory removed at the end, a
# virtual X server on a free display, and comparisons of the screen with pictures.
# The sourcing script sets `bin` (the program directory) first. `ppid` is the program's
# process id once the script has started it.

work=$(mktemp -d)
xpid=""
ppid=""
cleanup() {
    [ -n "$ppid" ] && kill "$ppid" 2>/dev/null || true
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/program.log" ] && sed 's/^/program: /' "$work/program.log" >&2
    exit 1
}

# A copy of the program directory without a settings file or kept game states, in $work/app.
copy_program() {
    mkdir "$work/app"
    cp "$bin/blinkett" "$work/app/"
    cp -r "$bin/Base" "$bin/Games" "$work/app/"
    rm -rf "$work/app/Base/BKConfig.cfg" "$work/app/Base/States"
}

# An X server of WIDTHxHEIGHT on a display number nobody uses (from BK_XVFB_FIRST_DISPLAY on,
# 90 unless set); DISPLAY is exported.
start_xvfb() {
    n=${BK_XVFB_FIRST_DISPLAY:-90}
    while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
    export DISPLAY=":$n"
    Xvfb "$DISPLAY" -screen 0 "${1}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xpid=$!
    i=0
    until xdotool getdisplaygeometry >/dev/null 2>&1; do
        i=$((i + 1))
        [ $i -gt 100 ] && fail "the X server did not start"
        sleep 0.1
    done
}

# The normalised root-mean-square difference between the screen (or its part CROP, as
# WxH+X+Y) and a picture (0 is equal).
difference() { # PICTURE [CROP]
    import -window root "$work/screen.png" 2>/dev/null || { echo 1; return; }
    if [ -n "${2:-}" ]; then
        convert "$work/screen.png" -crop "$2" +repage "$work/screen.png"
    fi
    compare -metric RMSE "$work/screen.png" "$1" null: 2>&1 | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p'
}
near() { awk -v d="$1" -v limit="$2" 'BEGIN { exit !(d != "" && d < limit) }'; }
# Waits up to 20 s until the screen (or part) is near a picture; the difference is left in d.
await() { # PICTURE LIMIT [CROP]
    i=0
    while :; do
        d=$(difference "$1" "${3:-}")
        near "$d" "$2" && return 0
        i=$((i + 1))
        [ $i -gt 40 ] && return 1
        sleep 0.5
    done
}
# Waits up to 60 s for the started program to show a picture; fails when it ends first.
wait_for() { # WHAT PICTURE [CROP]
    i=0
    while :; do
        kill -0 "$ppid" 2>/dev/null || fail "the program ended before showing $1"
        d=$(difference "$2" "${3:-}")
        near "$d" 0.06 && break
        i=$((i + 1))
        [ $i -gt 120 ] && fail "no $1 on the screen after 60 s (difference $d)"
        sleep 0.5
    done
    echo "$1 shown (difference $d)"
}
# The program's window, once it has one.
program_window() {
    window=$(xdotool search --name '^Blinkett$' | head -1)
    [ -n "$window" ] || fail "no window named Blinkett"
}
keys() {
    for k in "$@"; do
        xdotool key --window "$window" "$k"
        sleep 0.3
    done
}
# Waits up to 10 s for the started program to end with exit code 0.
await_exit() {
    i=0
    while kill -0 "$ppid" 2>/dev/null; do
        i=$((i + 1))
        [ $i -gt 100 ] && fail "the program did not end from the exit screen"
        sleep 0.1
    done
    status=0
    wait "$ppid" || status=$?
    ppid=""
    [ "$status" -eq 0 ] || fail "exit code $status"
}
