#!/usr/bin/env bash
# Runs a 64-bit Windows test program where Wine sees two monitors side by side: 1280x1024 at (0, 0)
# and 1024x768 at (1280, 0).
#   run_with_two_screens.sh <folder holding the fake libXinerama.so.1> <wine-run.sh> <program> [args...]
# Xvfb puts all its Xinerama screens at (0, 0), so a private Xvfb of one 2304x1024 screen without
# RandR (Wine then asks Xinerama for the monitors) runs with a stand-in Xinerama library that
# reports the two. Wine reads the monitor layout when its session starts, so this prefix's Wine
# session is ended before and after the run.
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
fake_xinerama="$(cd "$1" && pwd)" # Wine starts its own processes elsewhere
shift
display=":$((${KX_XVFB_DISPLAY:-77} + 100))"
export WINEPREFIX="${KX_WINEPREFIX:-${KX_CACHE_DIR:-$here/../../.cache}/wineprefix}"

if [ -e "/tmp/.X${display#:}-lock" ]; then
  echo "run_with_two_screens: display $display is taken" >&2
  exit 1
fi
setsid Xvfb "$display" -screen 0 2304x1024x24 -extension RANDR -nolisten tcp </dev/null >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

end_wine_session() { wineserver -k >/dev/null 2>&1; wineserver -w >/dev/null 2>&1; }
end_wine_session
DISPLAY="$display" LD_LIBRARY_PATH="$fake_xinerama${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" KX_FAKE_XINERAMA= "$@"
status=$?
end_wine_session
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
exit $status
