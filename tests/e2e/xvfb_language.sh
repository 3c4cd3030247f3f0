#!/bin/sh
# The real program on a virtual X server: Russian chosen from the menus (intro, game
# selection, Settings, Languages, Down twice, Enter) shows the Russian caption at once, is
# saved, and after the program is ended and started again the menus still show the Russian
# pictures.
# Usage: xvfb_language.sh PROGRAM-DIRECTORY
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

# The normalised root-mean-square difference between the screen (or its caption strip) and a
# picture (0 is equal).
difference() {
    import -window root "$work/screen.png" 2>/dev/null || { echo 1; return; }
    compare -metric RMSE "$work/screen.png" "$1" null: 2>&1 | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p'
}
caption_difference() {
    import -window root "$work/screen.png" 2>/dev/null || { echo 1; return; }
    convert "$work/screen.png" -crop 924x102+100+0 +repage "$work/strip.png"
    compare -metric RMSE "$work/strip.png" "$1" null: 2>&1 | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p'
}
near() { awk -v d="$1" -v limit="$2" 'BEGIN { exit !(d != "" && d < limit) }'; }
# Waits until the screen (or its caption strip, with "caption") shows the picture.
wait_for() { # WHAT PICTURE [caption]
    i=0
    while :; do
        kill -0 "$ppid" 2>/dev/null || fail "the program ended before showing $1"
        if [ "${3:-}" = caption ]; then d=$(caption_difference "$2"); else d=$(difference "$2"); fi
        near "$d" 0.06 && break
        i=$((i + 1))
        [ $i -gt 120 ] && fail "no $1 on the screen after 60 s (difference $d)"
        sleep 0.5
    done
    echo "$1 shown (difference $d)"
}
# What wait_for just found must be clearly further from the English picture.
not_english() { # ENGLISH-PICTURE [caption]
    if [ "${2:-}" = caption ]; then e=$(caption_difference "$1"); else e=$(difference "$1"); fi
    awk -v d="$d" -v e="$e" 'BEGIN { exit !(e != "" && e > d + 0.02) }' ||
        fail "the screen is as near the English picture (difference $e) as the Russian one ($d)"
}
start() {
    LANG=C LC_ALL=C SDL_AUDIODRIVER=dummy "$work/app/blinkett" >>"$work/program.log" 2>&1 &
    ppid=$!
}
keys() {
    for k in "$@"; do
        xdotool key --window "$window" "$k"
        sleep 0.3
    done
}
quit() { # ESCAPES: how many Esc presses lead to the exit screen
    i=0
    while [ $i -lt "$1" ]; do
        keys Escape
        i=$((i + 1))
    done
    keys Return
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

start
wait_for "the intro" "$work/intro.png"
window=$(xdotool search --name '^Blinkett$' | head -1)
[ -n "$window" ] || fail "no window named Blinkett"
# The full-screen window takes the pointer to the middle of the screen, over a row of the
# graphics page: back to the corner, so that no widget is active when the page opens.
xdotool mousemove 1 1
# Game selection, Tab twice to Settings; on the graphics page five Tabs reach Languages (the
# hidden Accept and Graphics tabs are skipped).
keys space Tab Tab space
wait_for "the English settings caption" "$work/Settings-Base.png" caption
keys Tab Tab Tab Tab Tab space
wait_for "the English language caption" "$work/SelectLanguage-Base.png" caption
# English, German, Russian: Down twice, then Enter accepts.
keys Down Down Return
wait_for "the Russian language caption" "$work/SelectLanguage-ru.png" caption
not_english "$work/SelectLanguage-Base.png" caption
grep -q '^LanguageIndex = 2' "$work/app/Base/BKConfig.cfg" || fail "the choice was not saved at once"
# Back to the graphics page, the game selection, the exit screen; Enter ends the program.
quit 3

start
wait_for "the Russian intro" "$work/intro-ru.png"
not_english "$work/intro.png"
window=$(xdotool search --name '^Blinkett$' | head -1)
keys space Tab Tab space
wait_for "the Russian settings caption after the restart" "$work/Settings-ru.png" caption
not_english "$work/Settings-Base.png" caption
quit 2
grep -q '^LanguageIndex = 2' "$work/app/Base/BKConfig.cfg" || fail "the language was not kept"
echo "PASS"
