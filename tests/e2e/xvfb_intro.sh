#!/bin/sh
# The real program on a virtual X server, as a new user starts it: a copy of the program
# directory with no settings file, the intro on the screen, Space to the game selection, Esc
# to the exit screen, Enter to leave; exit code 0 and a settings file written.
# Usage: xvfb_intro.sh PROGRAM-DIRECTORY
set -eu
bin="$1"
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

mkdir "$work/app"
cp "$bin/blinkett" "$work/app/"
cp -r "$bin/Base" "$bin/Games" "$work/app/"
rm -f "$work/app/Base/BKConfig.cfg"

# A display number nobody uses.
n=90
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
export DISPLAY=":$n"
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xpid=$!
i=0
until xdotool getdisplaygeometry >/dev/null 2>&1; do
    i=$((i + 1))
    [ $i -gt 100 ] && fail "the X server did not start"
    sleep 0.1
done

# What the intro must look like: the intro picture scaled to the whole screen.
"$bin/bkz" cat "$bin/Base/Base.bkz" Intro.bmp >"$work/intro.bmp"
convert "$work/intro.bmp" -resize '1024x768!' "$work/intro.png"

SDL_AUDIODRIVER=dummy "$work/app/blinkett" >"$work/program.log" 2>&1 &
ppid=$!

# The normalised root-mean-square difference between the screen and a picture (0 is equal).
difference() {
    import -window root "$work/screen.png" 2>/dev/null || { echo 1; return; }
    compare -metric RMSE "$work/screen.png" "$1" null: 2>&1 | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p'
}
near() { awk -v d="$1" -v limit="$2" 'BEGIN { exit !(d != "" && d < limit) }'; }

i=0
while :; do
    kill -0 "$ppid" 2>/dev/null || fail "the program ended before showing the intro"
    d=$(difference "$work/intro.png")
    near "$d" 0.06 && break
    i=$((i + 1))
    [ $i -gt 120 ] && fail "no intro on the screen after 60 s (difference $d)"
    sleep 0.5
done
echo "intro shown (difference $d)"

window=$(xdotool search --name '^Blinkett$' | head -1)
[ -n "$window" ] || fail "no window named Blinkett"
xdotool key --window "$window" space
sleep 1
d=$(difference "$work/intro.png")
near "$d" 0.06 && fail "Space left the intro on the screen"
xdotool key --window "$window" Escape
sleep 0.5
xdotool key --window "$window" Return

i=0
while kill -0 "$ppid" 2>/dev/null; do
    i=$((i + 1))
    [ $i -gt 100 ] && fail "the program did not end after Enter on the exit screen"
    sleep 0.1
done
status=0
wait "$ppid" || status=$?
ppid=""
[ "$status" -eq 0 ] || fail "exit code $status"
grep -q '^Fullscreen = 1' "$work/app/Base/BKConfig.cfg" || fail "no settings file written"
echo "PASS"
