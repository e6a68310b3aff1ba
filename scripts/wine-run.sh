#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine:
#
#   scripts/wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
#
# PREFIX is a throw-away Wine prefix (the build folder's own), made on first
# use. The run needs no display (Wine's null graphics driver still gives
# windows, hidden or shown), prints none of Wine's own messages, and never
# meets the user's home folder: Wine would link the prefix's Desktop and
# Documents to the home folder's, so HOME points into the prefix as well.
set -euo pipefail

prefix=$1
shift

wine=$(command -v wine64 || true)
if [ -z "$wine" ] && [ -x /usr/lib/wine/wine64 ]; then
  wine=/usr/lib/wine/wine64 # Debian's wine64 package without its wrapper
fi
if [ -z "$wine" ]; then
  echo "wine-run.sh: wine64 is not installed (scripts/install-deps.sh windows)" >&2
  exit 127
fi
wineserver=$(command -v wineserver || echo "$(dirname "$wine")/wineserver64")

mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)
export WINEPREFIX="$prefix/wine" WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko installer at the first start: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
export HOME="$prefix/home"
unset DISPLAY WAYLAND_DISPLAY XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR
mkdir -p "$HOME"

# Several programs may start at once (a parallel build or ctest -j): the
# first makes the prefix, the others wait for it.
if [ ! -e "$prefix/ready" ]; then
  (
    flock 9
    if [ ! -e "$prefix/ready" ]; then
      "$wine" wineboot --init >/dev/null 2>&1
      "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
      touch "$prefix/ready"
    fi
  ) 9>"$prefix/lock"
fi

# Keep the server up between programs: starting it costs seconds, and a
# test run starts one program per test. It ends by itself once idle (a
# server that already runs makes this a no-op).
"$wineserver" -p10 >/dev/null 2>&1 || true

# The program's output goes through files: Wine's own helpers that a
# program wakes (the desktop process, the services) inherit its output and
# live as long as the server, and a pipe they held would keep the caller
# (ctest) waiting until then.
output=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$output" "$errors"' EXIT
"$wine" "$@" >"$output" 2>"$errors" &
program=$!
trap 'kill "$program" 2>/dev/null' TERM INT
status=0
wait "$program" || status=$?
cat "$output"
cat "$errors" >&2
exit "$status"
