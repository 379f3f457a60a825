#!/usr/bin/env bash
# Starts the test run's wine prefix (WINEPREFIX, inside the build tree) with a wine server
# that stays up between the wine tests, so that each test does not pay for a server start;
# or stops that server again.
#
# usage: wine_prefix.sh start|stop WINESERVER WINEBOOT
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must name the prefix}"
unset DISPLAY
case $1 in
start)
  mkdir -p "$WINEPREFIX"
  # The server and the processes wineboot leaves running must not hold on to this script's
  # output, or CTest would wait for them.
  log="$WINEPREFIX/start.log"
  # A server left over from an interrupted run would refuse a second one: stop it first.
  "$2" -k >/dev/null 2>&1 </dev/null || true
  "$2" -p >"$log" 2>&1 </dev/null || {
    echo "the wine server would not start:"
    cat "$log"
    exit 1
  }
  "$3" -i >>"$log" 2>&1 </dev/null || {
    cat "$log"
    exit 1
  }
  echo "wine prefix ready: $WINEPREFIX"
  ;;
stop)
  "$2" -k || true
  ;;
esac
