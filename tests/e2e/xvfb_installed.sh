#!/bin/sh
# An installed copy, as a distribution would lay it out: `cmake --install` into a staging
# directory under /usr; the three programs answer --help and --version; the desktop entry,
# the metainfo and the manual pages pass their validators; the program, started from a
# directory it cannot write to, finds its packages in ../share/blinkett, shows the intro, and
# writes its settings under $XDG_CONFIG_HOME, nothing into the installed tree.
# Usage: xvfb_installed.sh BUILD-DIRECTORY
set -eu
build="$1"
bin="$build/bin"
. "$(dirname "$0")/xvfb_common.sh"
trap 'chmod -R u+w "$work" 2>/dev/null || true; cleanup' EXIT

stage="$work/stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
    fail "install: $(cat "$work/install.log")"
usr="$stage/usr"

for program in blinkett bkz blinkett-sim; do
    "$usr/bin/$program" --help >"$work/help.txt" 2>&1 || fail "$program --help failed"
    grep -q "$program" "$work/help.txt" || fail "$program --help does not name the program"
    version=$("$usr/bin/$program" --version) || fail "$program --version failed"
    echo "$version" | grep -Eq "^$program [0-9]+\.[0-9]+" || fail "$program --version said: $version"
done
release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$usr/share/metainfo/org.blinkett.Blinkett.metainfo.xml")
[ "blinkett $release" = "$("$usr/bin/blinkett" --version)" ] || fail "the metainfo names release $release"

desktop-file-validate "$usr/share/applications/org.blinkett.Blinkett.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$usr/share/metainfo/org.blinkett.Blinkett.metainfo.xml" >"$work/as.log" 2>&1 ||
    fail "metainfo: $(cat "$work/as.log")"
for size in 16 32 48 256; do
    [ "$(identify -format '%wx%h' "$usr/share/icons/hicolor/${size}x${size}/apps/org.blinkett.Blinkett.png")" = "${size}x${size}" ] ||
        fail "no ${size}x${size} icon"
done
for page in man6/blinkett.6 man1/bkz.1 man1/blinkett-sim.1; do
    warnings=$(cd "$usr/share/man" && MANWIDTH=80 man --warnings -l "$page.gz" 2>&1 >/dev/null) || fail "man $page"
    [ -z "$warnings" ] || fail "man $page: $warnings"
done
echo "installed files pass their checks"

chmod -R a-w "$stage"
find "$stage" | sort >"$work/before.txt"
mkdir "$work/home" "$work/config"
start_xvfb 1024x768
"$bin/bkz" cat "$bin/Base/Base.bkz" Intro.bmp >"$work/intro.bmp"
convert "$work/intro.bmp" -resize '1024x768!' "$work/intro.png"
(cd "$usr/share" && HOME="$work/home" XDG_CONFIG_HOME="$work/config" SDL_AUDIODRIVER=dummy \
    "$usr/bin/blinkett" >"$work/program.log" 2>&1) &
ppid=$!
wait_for "the intro" "$work/intro.png"
program_window
keys space Escape Return
await_exit
grep -q '^Fullscreen = 1' "$work/config/blinkett/BKConfig.cfg" || fail "no settings under XDG_CONFIG_HOME"
find "$stage" | sort >"$work/after.txt"
diff "$work/before.txt" "$work/after.txt" >&2 || fail "the program wrote into the installed tree"
echo "PASS"
