#!/usr/bin/env bash
# Runs a command with a fresh, quiet wine prefix for the Windows programs it starts:
#   tests/windows/with_wine.sh cmake --workflow --preset windows
# The prefix lives in a new temporary folder and is removed at the end. A crashing program
# exits non-zero without starting the debugger, and one wine server stays up for the whole
# command, so each program starts in milliseconds instead of seconds.
set -euo pipefail
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/kemforge-wine.XXXXXX")
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
wineboot -i >/dev/null 2>&1
wineserver -w
aedebug='HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug'
wine reg add "$aedebug" /v Debugger /t REG_SZ /d "" /f >/dev/null 2>&1
wine reg add "$aedebug" /v Auto /t REG_SZ /d 0 /f >/dev/null 2>&1
wineserver -w
wineserver -p
# The first program of a session starts wine's own services, which keep the standard streams
# they were given: started here on /dev/null, they never hold a test runner's pipe open.
wine cmd /c exit </dev/null >/dev/null 2>&1
"$@"
