#!/bin/sh
# Debian's RetroArch plays a game package through the built core on a virtual X server: after
# 120 frames its screenshot of the core's frame is the device with the power-on segments (as
# `bkz render --segs` draws the segments the simulator shows after those 2 s); a second run
# with the RetroPad's A held (x on RetroArch's keyboard) starts game A, and a state saved there
# through RetroArch's command port loads back.
# Usage: retroarch_core.sh PROGRAM-DIRECTORY
set -eu
bin="$1"
. "$(dirname "$0")/xvfb_common.sh"
game="$bin/Games/IM02_JustYouWait.bkz"
[ -x "$(command -v retroarch)" ] || fail "retroarch is not installed (scripts/install-deps installs it)"

start_xvfb 1024x768
mkdir -p "$work/states" "$work/saves" "$work/home"
port=$((55400 + ${DISPLAY#:}))
cat >"$work/retroarch.cfg" <<CFG
video_driver = "gl"
audio_driver = "null"
input_driver = "x"
vrr_runloop_enable = "true"
video_gpu_screenshot = "false"
pause_nonactive = "false"
config_save_on_exit = "false"
quit_press_twice = "false"
video_fullscreen = "false"
menu_driver = "rgui"
network_cmd_enable = "true"
network_cmd_port = "$port"
libretro_directory = "$bin"
libretro_info_path = "$bin"
savestate_directory = "$work/states"
savefile_directory = "$work/saves"
screenshot_directory = "$work"
savestate_auto_save = "false"
savestate_auto_load = "false"
CFG
retroarch_run() { # LOG [ARGUMENTS...]
    log="$1"
    shift
    HOME="$work/home" XDG_RUNTIME_DIR="$work" dbus-run-session -- retroarch -c "$work/retroarch.cfg" \
        -L "$bin/blinkett_libretro.so" "$game" "$@" >"$work/$log" 2>&1
}

# Power-on: every segment of the clock's time setting, after 200 steps of 10 ms.
retroarch_run first.log --max-frames=120 --max-frames-ss --max-frames-ss-path="$work/shot.png" ||
    { cat "$work/first.log" >&2; fail "RetroArch ended with an error"; }
[ -f "$work/shot.png" ] || { cat "$work/first.log" >&2; fail "no screenshot"; }
[ "$(identify -format '%wx%h' "$work/shot.png")" = "1800x1100" ] || fail "the frame is not the device's 1800 x 1100"
bits=$(printf 'run 200\ndump\n' | "$bin/blinkett-sim" IM02_JustYouWait | tail -1 | sed 's/.*segs=//')
"$bin/bkz" render "$game" --segs "$bits" "$work/expected.png"
d=$(compare -metric RMSE "$work/shot.png" "$work/expected.png" null: 2>&1 | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p')
near "$d" 0.02 || fail "the screenshot is not the device at power-on (difference $d)"
echo "power-on shown (difference $d)"
"$bin/bkz" render "$game" --segs 0 "$work/dark.png"
d=$(compare -metric RMSE "$work/shot.png" "$work/dark.png" null: 2>&1 | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p')
near "$d" 0.02 && fail "the screenshot shows no lit segment"

# Game A: x held, then a state saved through the command port, then RetroArch ends.
HOME="$work/home" XDG_RUNTIME_DIR="$work" dbus-run-session -- retroarch -c "$work/retroarch.cfg" \
    -L "$bin/blinkett_libretro.so" "$game" >"$work/second.log" 2>&1 &
ppid=$!
i=0
until window=$(xdotool search --name 'RetroArch' 2>/dev/null | head -1) && [ -n "$window" ]; do
    i=$((i + 1))
    [ $i -gt 100 ] && fail "no RetroArch window"
    sleep 0.1
done
sleep 0.5
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window" 2>/dev/null || true
import -window root "$work/before.png"
xdotool keydown x
sleep 0.4
xdotool keyup x
sleep 1
import -window root "$work/after.png"
d=$(compare -metric RMSE "$work/before.png" "$work/after.png" null: 2>&1 | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p')
near "$d" 0.002 && fail "holding x (the RetroPad's A) did not change the LCD (difference $d)"
echo "x started the game (difference $d)"
/usr/bin/python3 - "$port" <<'PY'
import socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
for c in (b"SAVE_STATE", b"QUIT"):
    s.sendto(c, ("127.0.0.1", int(sys.argv[1])))
    time.sleep(0.5)
PY
i=0
while kill -0 "$ppid" 2>/dev/null; do
    i=$((i + 1))
    [ $i -gt 100 ] && fail "RetroArch did not quit"
    sleep 0.1
done
ppid=""
state=$(ls "$work/states"/*.state* 2>/dev/null | head -1)
[ -n "$state" ] || { cat "$work/second.log" >&2; fail "RetroArch saved no state"; }
echo "state saved: $(basename "$state")"

# The saved state loads back: RetroArch started again with it as the state it loads at start
# shows game A's picture, not power-on.
mv "$state" "$work/states/IM02_JustYouWait.state.auto"
sed -i 's/^savestate_auto_load = .*/savestate_auto_load = "true"/' "$work/retroarch.cfg"
retroarch_run third.log --max-frames=30 --max-frames-ss --max-frames-ss-path="$work/loaded.png" ||
    { cat "$work/third.log" >&2; fail "RetroArch ended with an error"; }
[ -f "$work/loaded.png" ] || { cat "$work/third.log" >&2; fail "no screenshot after loading the state"; }
grep -q "Cannot be loaded\|state cannot be loaded" "$work/third.log" && { cat "$work/third.log" >&2; fail "the state was refused"; }
d=$(compare -metric RMSE "$work/loaded.png" "$work/shot.png" null: 2>&1 | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p')
near "$d" 0.005 && fail "the loaded state shows the power-on picture (difference $d)"
echo "state loaded (difference from power-on $d)"
echo "PASS"
