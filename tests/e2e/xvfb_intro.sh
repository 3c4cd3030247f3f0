#!/bin/sh
# The real program on a virtual X server, as a new user starts it: a copy of the program
# directory with no settings file, the intro on the screen, Space to the game selection, Enter
# to play the first game (its device fills the bottom of the screen; Z shows its LCD alone and
# Z again the device; holding A starts game A and the LCD changes), Esc back to the selection, Esc to the exit screen, Enter to leave;
# exit code 0 and a settings file written.
# Usage: xvfb_intro.sh PROGRAM-DIRECTORY
set -eu
bin="$1"
. "$(dirname "$0")/xvfb_common.sh"
copy_program

# Without any display: one clear line, exit code 1, no crash.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$work" SDL_AUDIODRIVER=dummy "$work/app/blinkett" \
    >"$work/nodisplay.log" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "without a display: exit code $status"
grep -q '^Blinkett needs a graphical desktop' "$work/nodisplay.log" || fail "without a display: $(cat "$work/nodisplay.log")"
[ "$(wc -l <"$work/nodisplay.log")" -eq 1 ] || fail "without a display, more than one line: $(cat "$work/nodisplay.log")"
rm -f "$work/app/Base/BKConfig.cfg"

start_xvfb 1024x768

# What the intro must look like: the intro picture scaled to the whole screen.
"$bin/bkz" cat "$bin/Base/Base.bkz" Intro.bmp >"$work/intro.bmp"
convert "$work/intro.bmp" -resize '1024x768!' "$work/intro.png"

SDL_AUDIODRIVER=dummy "$work/app/blinkett" >"$work/program.log" 2>&1 &
ppid=$!

wait_for "the intro" "$work/intro.png"

program_window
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

# Z shows the LCD alone: what `bkz render --view lcd` draws of the power-on segments (as
# blinkett-sim gives them), as large as the screen allows and centred; Z again brings the
# whole device back.
bits=$(printf 'run 1\ndump\n' | "$bin/blinkett-sim" "${first%.bkz}" | sed -n 's/.*segs=//p')
"$bin/bkz" render "$bin/Games/$first" --view lcd --segs "$bits" "$work/lcd-full.png"
place=$(identify -format '%w %h' "$work/lcd-full.png" | awk '{
    s = 1024 / $1; if (768 / $2 < s) s = 768 / $2
    w = int($1 * s + 0.5); h = int($2 * s + 0.5)
    printf "%dx%d+%d+%d", w, h, int((1024 - w) / 2), int((768 - h) / 2) }')
convert "$work/lcd-full.png" -resize "${place%%+*}!" "$work/lcd.png"
xdotool key --window "$window" z
# (The program, scaling the segments, blends their ink with the glass under it, and ImageMagick
# resamples the figures' edges otherwise: about 0.08 here, against 0.44 for the device view.)
await "$work/lcd.png" 0.1 "$place" || fail "Z did not show the LCD alone at $place (difference $d)"
echo "LCD view shown at $place (difference $d)"
xdotool key --window "$window" z
await "$work/device.png" 0.08 1024x625+0+143 || fail "Z again did not bring the device back (difference $d)"
echo "device view back (difference $d)"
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

await_exit
grep -q '^Fullscreen = 1' "$work/app/Base/BKConfig.cfg" || fail "no settings file written"
echo "PASS"
