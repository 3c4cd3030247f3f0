#!/bin/sh
# The browser build's site in headless chromium (see browser_test.mjs). Skipped (exit 77) when
# the site was not built (`make web`) or chromium is missing, so `make test` never waits for
# the browser build.
# Usage: browser_test.sh SITE-DIR DESKTOP-BIN-DIR
set -eu
site="$1"
bin="$2"
if [ ! -f "$site/index.html" ] || [ ! -f "$site/blinkett.wasm" ]; then
    echo "no site in $site (make web): skipped"
    exit 77
fi
if ! command -v chromium >/dev/null; then
    echo "no chromium (scripts/install-deps-web): skipped"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
# The intro picture, from the desktop's package (the site carries the same one).
"$bin/bkz" cat "$bin/Base/Base.bkz" Intro.bmp >"$work/intro.bmp"
# The selection lists the games of the IM series first, by their number: Enter plays that one.
first=$(ls "$bin/Games" | grep '^IM' | sort | head -n 1)
node --experimental-websocket --no-warnings "$(dirname "$0")/browser_test.mjs" "$site" "$work" "$work" "${first%.bkz}"
