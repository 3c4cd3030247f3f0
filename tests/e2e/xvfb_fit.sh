#!/bin/sh
# The real program on screens other than the development one, each a virtual X server without
# a window manager that offers only its own size:
#  - 1920 x 1080, first start: the default full screen shows the 4:3 picture scaled to the
#    full height with black bars left and right (not stretched); on the power-on game screen
#    a quick `xdotool key a` starts game A;
#  - 640 x 480, Alt+Enter: the 1024 x 768 window is made to fit on the screen;
#  - 1280 x 1024, first start in a window: centred at its real size, at +128+128; the drawn
#    arrow leaves the window with the pointer and comes back with it.
# Usage: xvfb_fit.sh PROGRAM-DIRECTORY
set -eu
bin="$1"
. "$(dirname "$0")/xvfb_common.sh"
copy_program

start_program() {
    SDL_AUDIODRIVER=dummy "$work/app/blinkett" >"$work/program.log" 2>&1 &
    ppid=$!
}
# Ends the program and the X server, for the next screen.
stop_all() {
    kill "$ppid" 2>/dev/null || true
    wait "$ppid" 2>/dev/null || true
    ppid=""
    kill "$xpid" 2>/dev/null || true
    wait "$xpid" 2>/dev/null || true
    xpid=""
    rm -f "$work/app/Base/BKConfig.cfg"
    rm -rf "$work/app/Base/States"
}
# The window's place and size as X=, Y=, WIDTH=, HEIGHT=.
geometry() { eval "$(xdotool getwindowgeometry --shell "$window")"; }
# The count of pixels that differ between two pictures.
pixels_apart() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

"$bin/bkz" cat "$bin/Base/Base.bkz" Intro.bmp >"$work/intro.bmp"

# --- 1920 x 1080: bars, and a tap on the game screen ---------------------------------------
start_xvfb 1920x1080
convert "$work/intro.bmp" -resize '1440x1080!' -background black -gravity center -extent 1920x1080 \
    "$work/intro-bars.png"
start_program
wait_for "the intro, 4:3 between black bars" "$work/intro-bars.png"
program_window
# The bars themselves: black to the pixel.
import -window root "$work/screen.png"
for crop in 240x1080+0+0 240x1080+1680+0; do
    colours=$(convert "$work/screen.png" -crop "$crop" +repage -unique-colors -format '%k' info:)
    [ "$colours" = 1 ] || fail "the bar $crop is not one colour ($colours)"
done
keys space Return
# The device is at the bottom of the picture; once it stays still, a quick tap of A.
first=$(ls "$bin/Games" | grep '^IM' | sort | head -1)
"$bin/bkz" render "$bin/Games/$first" --all "$work/device-full.png"
convert "$work/device-full.png" -resize '1440x879!' "$work/device.png"
await "$work/device.png" 0.08 1440x879+240+201 || fail "the first game's device is not shown (difference $d)"
sleep 1
import -window root "$work/before.png"
sleep 0.5
d=$(difference "$work/before.png")
near "$d" 0.002 || fail "the power-on screen does not stand still (difference $d)"
xdotool key --window "$window" a
sleep 1
d=$(difference "$work/before.png")
near "$d" 0.002 && fail "a quick tap of A did not start game A (difference $d)"
echo "1920x1080: 4:3 between bars; a tap of A started game A (difference $d)"
stop_all

# --- 640 x 480: Alt+Enter gives a window that fits ------------------------------------------
start_xvfb 640x480
start_program
convert "$work/intro.bmp" -resize '640x480!' "$work/intro-640.png"
wait_for "the intro in full screen" "$work/intro-640.png"
program_window
xdotool key --window "$window" alt+Return
sleep 2
geometry
[ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le 640 ] && [ $((Y + HEIGHT)) -le 480 ] ||
    fail "the window at ${WIDTH}x${HEIGHT}+$X+$Y does not fit on the 640x480 screen"
[ $((WIDTH * 3)) -eq $((HEIGHT * 4)) ] || fail "the window ${WIDTH}x${HEIGHT} is not 4:3"
echo "640x480: Alt+Enter gave a window of ${WIDTH}x${HEIGHT}+$X+$Y"
stop_all

# --- 1280 x 1024: a first start in a window, and the arrow -----------------------------------
start_xvfb 1280x1024
printf 'LanguageIndex = 0\r\nFullscreen = 0\r\n' >"$work/app/Base/BKConfig.cfg"
start_program
i=0
window=""
while [ -z "$window" ]; do
    i=$((i + 1))
    [ $i -gt 100 ] && fail "no window named Blinkett"
    sleep 0.2
    window=$(xdotool search --onlyvisible --name '^Blinkett$' 2>/dev/null | head -1 || true)
done
sleep 3  # the pictures load, then the intro stays still
geometry
[ "$X,$Y,$WIDTH,$HEIGHT" = "128,128,1024,768" ] || fail "the window is at ${WIDTH}x${HEIGHT}+$X+$Y, not 1024x768+128+128"
echo "1280x1024: the window is centred at 1024x768+128+128"
# The arrow (48 pixels square at this size) has its tip at the pointer. Three pictures of the
# window: the pointer inside at one place, outside, inside at another; the picture with the
# pointer outside differs from each other one only by the arrow where the pointer then was.
xdotool mousemove 600 500
sleep 1
import -window "$window" "$work/inside.png"
xdotool mousemove 5 5
sleep 1
import -window "$window" "$work/left.png"
xdotool mousemove 700 300
sleep 1
import -window "$window" "$work/back.png"
only_arrow_apart() { # PICTURE X Y (the pointer in the window)
    whole=$(pixels_apart "$work/left.png" "$1")
    convert "$work/left.png" -crop "48x48+$2+$3" +repage "$work/left-square.png"
    convert "$1" -crop "48x48+$2+$3" +repage "$work/other-square.png"
    square=$(pixels_apart "$work/left-square.png" "$work/other-square.png")
    [ "$whole" -gt 50 ] || fail "no arrow at +$2+$3 in $(basename "$1") ($whole pixels differ)"
    [ "$whole" = "$square" ] ||
        fail "with the pointer outside, $((whole - square)) pixels differ beyond the arrow at +$2+$3"
}
only_arrow_apart "$work/inside.png" 472 372
only_arrow_apart "$work/back.png" 572 172
echo "the arrow left the window with the pointer and came back where it entered"
