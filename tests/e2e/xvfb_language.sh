#!/bin/sh
# The real program on a virtual X server: Russian chosen from the menus (intro, game
# selection, Settings, Languages, Down twice, Enter) shows the Russian caption at once, is
# saved, and after the program is ended and started again the menus still show the Russian
# pictures.
# Usage: xvfb_language.sh PROGRAM-DIRECTORY
set -eu
bin="$1"
. "$(dirname "$0")/xvfb_common.sh"
copy_program
start_xvfb 1024x768

# The pointer in the corner, over no button, so only the keys choose.
xdotool mousemove 1 1

# The pictures to look for, scaled as the program scales them for 1024 x 768: the intro fills
# the screen, a caption is 640 x 64 of 640 x 480 units. The left part of a caption is left
# out of the comparison: the program draws its cursor and the language counter there.
picture() { # PACKAGE ENTRY NAME WIDTHxHEIGHT
    "$bin/bkz" cat "$bin/Base/$1" "$2" >"$work/$3.bmp" || fail "no $2 in $1"
    convert "$work/$3.bmp" -resize "$4!" "$work/$3.png"
}
picture Base.bkz Intro.bmp intro 1024x768
picture ru.bkz Intro.bmp intro-ru 1024x768
for name in SelectLanguage Settings; do
    for package in Base ru; do
        picture "$package.bkz" "Captions/$name.bmp" "$name-$package" 1024x102
        convert "$work/$name-$package.png" -crop 924x102+100+0 +repage "$work/$name-$package.png"
    done
done

strip=924x102+100+0
# What wait_for just found must be clearly further from the English picture.
not_english() { # ENGLISH-PICTURE [CROP]
    e=$(difference "$1" "${2:-}")
    awk -v d="$d" -v e="$e" 'BEGIN { exit !(e != "" && e > d + 0.02) }' ||
        fail "the screen is as near the English picture (difference $e) as the Russian one ($d)"
}
start() {
    LANG=C LC_ALL=C SDL_AUDIODRIVER=dummy "$work/app/blinkett" >>"$work/program.log" 2>&1 &
    ppid=$!
}
quit() { # ESCAPES: how many Esc presses lead to the exit screen
    i=0
    while [ $i -lt "$1" ]; do
        keys Escape
        i=$((i + 1))
    done
    keys Return
    await_exit
}

start
wait_for "the intro" "$work/intro.png"
program_window
# The full-screen window takes the pointer to the middle of the screen, over a row of the
# graphics page: back to the corner, so that no widget is active when the page opens.
xdotool mousemove 1 1
# Game selection, Tab twice to Settings; on the graphics page five Tabs reach Languages (the
# hidden Accept and Graphics tabs are skipped).
keys space Tab Tab space
wait_for "the English settings caption" "$work/Settings-Base.png" "$strip"
keys Tab Tab Tab Tab Tab space
wait_for "the English language caption" "$work/SelectLanguage-Base.png" "$strip"
# English, German, Russian: Down twice, then Enter accepts.
keys Down Down Return
wait_for "the Russian language caption" "$work/SelectLanguage-ru.png" "$strip"
not_english "$work/SelectLanguage-Base.png" "$strip"
grep -q '^LanguageIndex = 2' "$work/app/Base/BKConfig.cfg" || fail "the choice was not saved at once"
# Back to the graphics page, the game selection, the exit screen; Enter ends the program.
quit 3

start
wait_for "the Russian intro" "$work/intro-ru.png"
not_english "$work/intro.png"
program_window
keys space Tab Tab space
wait_for "the Russian settings caption after the restart" "$work/Settings-ru.png" "$strip"
not_english "$work/Settings-Base.png" "$strip"
quit 2
grep -q '^LanguageIndex = 2' "$work/app/Base/BKConfig.cfg" || fail "the language was not kept"
echo "PASS"
