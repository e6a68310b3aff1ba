#!/bin/sh
# Stands in for the mirror tool: records its arguments, writes
# $FAKE_ROBOCOPY_ENTRIES "New File" lines into the file named by /LOG:,
# lingers a moment so the caller sees the log, and exits with
# $FAKE_ROBOCOPY_EXIT_CODE.
log=""
for argument in "$@"; do
    case "$argument" in
        /LOG:*) log="${argument#/LOG:}" ;;
    esac
done
if [ -n "$FAKE_ROBOCOPY_ARGS_FILE" ]; then
    printf '%s\n' "$@" > "$FAKE_ROBOCOPY_ARGS_FILE"
fi
# The entries appear at once, so every poll sees all of them or none.
: > "$log.part"
i=0
while [ "$i" -lt "${FAKE_ROBOCOPY_ENTRIES:-0}" ]; do
    printf '\t    New File  \t\t   12\tfile%s.txt\n' "$i" >> "$log.part"
    i=$((i + 1))
done
mv "$log.part" "$log"
# Console output that nobody reads must not hold the tool up.
head -c 1000000 /dev/zero
sleep "${FAKE_ROBOCOPY_LINGER:-1}"
exit "${FAKE_ROBOCOPY_EXIT_CODE:-1}"
