#!/bin/sh
# Stands in for a mirror tool that never ends by itself and ignores polite
# requests to stop; it writes no log at all.
trap '' TERM INT HUP
echo "$$" > "$FAKE_ROBOCOPY_PID_FILE"
while :; do
    sleep 1
done
