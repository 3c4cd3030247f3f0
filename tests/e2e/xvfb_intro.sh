#!/bin/sh
# The real program on a virtual X server, as a new user starts it: a copy of the program
# directory with no settings file, the intro on the screen, Space to the game selection, Enter
# to play the first game (its device fills the bottom of the screen; holding A starts game A
# and the LCD changes), Esc back to the selection, Esc to the exit screen, Enter to leave;
# exit code 0 and a settings file written.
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

# Without any display: one clear line, exit code 1, no crash.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$work" SDL_AUDIODRIVER=dummy "$work/app/blinkett" \
    >"$work/nodisplay.log" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "without a display: exit code $status"
grep -q '^Blinkett needs a graphical desktop' "$work/nodisplay.log" || fail "without a display: $(cat "$work/nodisplay.log")"
[ "$(wc -l <"$work/nodisplay.log")" -eq 1 ] || fail "without a display, more than one line: $(cat "$work/nodisplay.log")"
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

# The normalised root-mean-square difference between the screen (or its part CROP, as
# WxH+X+Y) and a picture (0 is equal).
difference() {
    import -window root "$work/screen.png" 2>/dev/null || { echo 1; return; }
    if [ -n "${2:-}" ]; then
        convert "$work/screen.png" -crop "$2" +repage "$work/screen.png"
    fi
    compare -metric RMSE "$work/screen.png" "$1" null: 2>&1 | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p'
}
# Waits up to 20 s until the screen (or part) is near a picture.
await() {
    i=0
    while :; do
        d=$(difference "$1" "${3:-}")
        near "$d" "$2" && return 0
        i=$((i + 1))
        [ $i -gt 40 ] && return 1
        sleep 0.5
    done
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

# The selection's caption, and the first game's device picture (1800 x 1100 in its package)
# at the full width of the screen: 625 pixels high at the bottom, every segment lit as it
# is when a handheld is switched on.
"$bin/bkz" cat "$bin/Base/Base.bkz" Captions/SelectGame.bmp >"$work/caption.bmp"
convert "$work/caption.bmp" -resize '1024x102!' "$work/caption.png"
await "$work/caption.png" 0.06 1024x102+0+0 || fail "no game selection after Space (difference $d)"
# The selection lists the games of the IM series first, by their number.
first=$(ls "$bin/Games" | grep '^IM' | sort | head -1)
"$bin/bkz" render "$bin/Games/$first" --all "$work/device-full.png"
convert "$work/device-full.png" -resize '1024x625!' "$work/device.png"
xdotool key --window "$window" Return
await "$work/device.png" 0.08 1024x625+0+143 || fail "the first game's device is not at the bottom (difference $d)"
echo "game shown (difference $d)"
sleep 0.5
import -window root "$work/before.png"
convert "$work/before.png" -crop 1024x625+0+143 +repage "$work/before.png"
xdotool keydown --window "$window" a
sleep 0.3
xdotool keyup --window "$window" a
sleep 1
d=$(difference "$work/before.png" 1024x625+0+143)
near "$d" 0.005 && fail "holding A did not change the LCD (difference $d)"
echo "game A started (difference $d)"
xdotool key --window "$window" Escape
await "$work/caption.png" 0.06 1024x102+0+0 || fail "Esc did not lead back to the selection (difference $d)"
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
