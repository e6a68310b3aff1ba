#!/bin/sh
# Stands in for a mirror tool that hangs on a file: writes two entries into
# its log, records the pid of the process it then waits in, and stops.
log=""
for argument in "$@"; do
    case "$argument" in
        /LOG:*) log="${argument#/LOG:}" ;;
    esac
done
printf 'New File  first.txt\nNewer  second.txt\n' > "$log"
sleep 1000 &
echo "$!" > "$FAKE_ROBOCOPY_PID_FILE"
wait
