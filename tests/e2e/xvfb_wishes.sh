#!/bin/sh
# The real program on a virtual X server, in a window: F12 writes a PNG equal to what the
# window shows into ~/Pictures/Blinkett; the window resized with xdotool makes the display take
# the new size (the next screenshot has it, and so has the settings file); a best score in
# Scores.cfg shows on the LCD while Game A is held, in every new run of the program, and is
# gone without the file; the game left at the end is kept in States/.
# Usage: xvfb_wishes.sh PROGRAM-DIRECTORY
set -eu
bin="$1"
. "$(dirname "$0")/xvfb_common.sh"
copy_program
mkdir "$work/home"
rm -f "$work/app/Base/Scores.cfg"
printf 'LanguageIndex = 0\r\nScreenWidth = 800\r\nScreenHeight = 600\r\nFullscreen = 0\r\n' >"$work/app/Base/BKConfig.cfg"
# The selection lists the games of the IM series first, by their number; Enter plays it.
first=$(ls "$bin/Games" | grep '^IM' | sort | head -1)
first=${first%.bkz}
scores() { printf 'group %s\r\n  GameA = 123\r\n  GameB = 0\r\nend\r\n' "$first" >"$work/app/Base/Scores.cfg"; }
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
unset XDG_PICTURES_DIR || true
shots="$work/home/Pictures/Blinkett"

start_xvfb 1024x768
xdotool mousemove 1 1

start() {
    # Every run starts its game anew: the game kept at the end of the last run would come back
    # paused, carrying its best scores, and these runs are about Scores.cfg alone.
    rm -rf "$work/app/Base/States"
    SDL_AUDIODRIVER=dummy "$work/app/blinkett" >"$work/program.log" 2>&1 &
    ppid=$!
    await_window
    # The pictures load (F12 waits for them), then the intro stays still.
    sleep 2
}
stop() {
    xdotool key --window "$window" Escape
    sleep 0.5
    xdotool key --window "$window" Escape
    sleep 0.5
    xdotool key --window "$window" Return
    await_exit
}
# F12 (again while the program is busy loading pictures, when it writes none), and the new
# picture's path.
shoot() {
    before=$(ls "$shots" 2>/dev/null | wc -l)
    i=0
    while [ "$(ls "$shots" 2>/dev/null | wc -l)" -le "$before" ]; do
        i=$((i + 1))
        [ $i -gt 60 ] && fail "F12 wrote no picture into $shots"
        xdotool key --window "$window" F12
        sleep 0.5
    done
    ls -t "$shots"/*.png | head -1
}
# The count of pixels that differ between a screenshot and the window as the X server shows it.
against_window() {
    import -window "$window" "$work/window.png"
    compare -metric AE "$1" "$work/window.png" null: 2>&1 || true
}
# The game's device with Game A held: the LCD then shows the best score of game A.
hold_game_a() {
    xdotool key --window "$window" space
    sleep 1
    xdotool key --window "$window" Return
    # Until the pictures are named after the game, it is still loading.
    i=0
    until basename "$(shoot)" | grep -q "^${first}_"; do
        i=$((i + 1))
        [ $i -gt 40 ] && fail "the game did not start"
        sleep 0.5
    done
    xdotool keydown --window "$window" a
    sleep 0.5
    shot=$(shoot)
    xdotool keyup --window "$window" a
    cp "$shot" "$work/$1.png"
}

scores
start
shot=$(shoot)
case "$(basename "$shot")" in Intro_*.png) ;; *) fail "the intro's picture is named $(basename "$shot")" ;; esac
[ "$(identify -format '%wx%h' "$shot")" = 800x600 ] || fail "the picture is $(identify -format '%wx%h' "$shot")"
d=$(against_window "$shot")
[ "$d" = 0 ] || fail "the picture differs from the window in $d pixels"
echo "F12 wrote $(basename "$shot"), equal to the window"

# In the screen's corner, so that the larger window stays wholly on the screen.
xdotool windowmove "$window" 0 0
sleep 1.5
xdotool windowsize "$window" 900 500
sleep 2
shot=$(shoot)
[ "$(identify -format '%wx%h' "$shot")" = 900x500 ] || fail "after resizing, the picture is $(identify -format '%wx%h' "$shot")"
d=$(against_window "$shot")
[ "$d" = 0 ] || fail "after resizing, the picture differs from the window in $d pixels"
echo "resized to 900x500: the display took the size"

hold_game_a with-score
stop
grep -q '^ScreenWidth = 900' "$work/app/Base/BKConfig.cfg" || fail "the new size was not kept"
grep -q 'GameA = 123' "$work/app/Base/Scores.cfg" || fail "the best score did not survive the run"
[ -s "$work/app/Base/States/$first.resume" ] || fail "the game left at the end was not kept"

# Without the file: no best score, and none written.
rm "$work/app/Base/Scores.cfg"
start
hold_game_a without
stop
[ -e "$work/app/Base/Scores.cfg" ] && fail "a run without best scores wrote Scores.cfg"

scores
start
hold_game_a again
stop

[ "$(identify -format '%wx%h' "$work/again.png")" = 900x500 ] || fail "the next run did not start at 900x500"
same=$(compare -metric AE "$work/with-score.png" "$work/again.png" null: 2>&1 || true)
other=$(compare -metric AE "$work/with-score.png" "$work/without.png" null: 2>&1 || true)
[ "$same" = 0 ] || fail "the best score looked different in a new run ($same pixels)"
[ "$other" != 0 ] || fail "the LCD showed the same without a best score"
echo "the best score showed in every new run ($other pixels differ without it)"
echo "PASS"
