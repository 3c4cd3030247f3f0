#!/bin/sh
# Bad files at start, as a user meets them. Without the base package the program ends at once
# and names it. With the Egg Catcher package cut to half it starts all the same, names that
# package once on standard error and in a message on the game selection, and offers the nine
# other games. The Fire package lacks a sound: choosing it names the package and the entry,
# puts the player back on the selection, and the program ends normally from the exit screen
# without keeping the broken game as the selected one. A settings file written with LF line
# ends is read (its mistyped line named by number) and written back with CR LF.
# Usage: xvfb_bad_files.sh PROGRAM-DIRECTORY
set -eu
bin="$1"
. "$(dirname "$0")/xvfb_common.sh"
copy_program

# No display for this run: the error goes to standard error alone, no message box waits.
mv "$work/app/Base/Base.bkz" "$work/Base.bkz"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy "$work/app/blinkett" >"$work/nobase.log" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "without Base.bkz: exit code $status"
grep -qx 'Error: Base/Base.bkz: not found' "$work/nobase.log" || fail "without Base.bkz: $(cat "$work/nobase.log")"
mv "$work/Base.bkz" "$work/app/Base/Base.bkz"
echo "a missing base package is named"

egg="$work/app/Games/EG26_Egg.bkz"
truncate -s $(($(stat -c %s "$egg") / 2)) "$egg"
zip -q -d "$work/app/Games/FR27_Fire.bkz" Sounds/Bounce.wav
printf 'LcdShadow = 20\nGameIndx = 3\nSoundInMenu = 0\n' >"$work/app/Base/BKConfig.cfg"

start_xvfb 1024x768
"$bin/bkz" cat "$bin/Base/Base.bkz" Intro.bmp >"$work/intro.bmp"
convert "$work/intro.bmp" -resize '1024x768!' "$work/intro.png"
SDL_AUDIODRIVER=dummy "$work/app/blinkett" >"$work/program.log" 2>&1 &
ppid=$!
wait_for "the intro" "$work/intro.png"
program_window
# The message's frame crosses the middle of the screen left of the tiles, where the selection
# is black without it.
message_shown() {
    import -window root "$work/screen.png" 2>/dev/null || return 1
    [ "$(convert "$work/screen.png" -crop 1x1+52+435 -format '%[hex:p{0,0}]' info:)" = ECE8DC ]
}
keys space
sleep 1
message_shown || fail "no message after the intro"
# Any key dismisses it; End then selects the last of the nine games, Fire.
keys x
message_shown && fail "a key did not dismiss the message"
keys End Return
sleep 1
message_shown || fail "no message when the Fire game failed"
grep -q '^Blinkett: Games/FR27_Fire.bkz: File not found in zip-archive Sounds/Bounce.wav; .* cannot be played' \
    "$work/program.log" || fail "the failed game's package and entry are not named"
keys x Escape Return
await_exit

[ "$(grep -c 'EG26_Egg' "$work/program.log")" -eq 1 ] || fail "the cut package is not named exactly once"
grep -q '^Blinkett: Games/EG26_Egg.bkz: .*; the game is left out$' "$work/program.log" ||
    fail "the cut package is not named with its reason"
grep -q 'BKConfig.cfg, line 2: "GameIndx = 3": no such setting' "$work/program.log" ||
    fail "the mistyped settings line is not named"
cr=$(printf '\r')
grep -q "^LcdShadow = 20$cr\$" "$work/app/Base/BKConfig.cfg" || fail "the LF settings were not read: $(cat -A "$work/app/Base/BKConfig.cfg")"
grep -q "^SoundInMenu = 0$cr\$" "$work/app/Base/BKConfig.cfg" || fail "the last LF line was not read"
# Nine games, the ninth (index 8) the broken Fire: the selection moved to the eighth.
grep -q "^GameIndex = 7$cr\$" "$work/app/Base/BKConfig.cfg" ||
    fail "the selection kept is not the game before the broken one: $(grep GameIndex "$work/app/Base/BKConfig.cfg")"
echo "PASS"
