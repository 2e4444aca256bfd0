#!/usr/bin/env bash
# Runs a Windows test program on a private Xvfb screen of the given geometry (for example 1279x1024x16:
# a 16-bit screen whose rows need padding), with this prefix's Wine session started on it.
#   run_on_screen.sh <width>x<height>x<depth> <wine-run.sh> <program> [args...]
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
geometry="$1"
shift
display=":$((${KX_XVFB_DISPLAY:-77} + 300))"
export WINEPREFIX="${KX_WINEPREFIX:-${KX_CACHE_DIR:-$here/../../.cache}/wineprefix}"

if [ -e "/tmp/.X${display#:}-lock" ]; then
  echo "run_on_screen: display $display is taken" >&2
  exit 1
fi
setsid Xvfb "$display" -screen 0 "$geometry" -nolisten tcp </dev/null >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

end_wine_session() { wineserver -k >/dev/null 2>&1; wineserver -w >/dev/null 2>&1; }
end_wine_session
DISPLAY="$display" "$@"
status=$?
end_wine_session
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
exit $status
