#!/bin/sh
# Stands in for the mirror tool ended midway: copies the first
# $FAKE_ROBOCOPY_WHOLE files of the source tree (in name order) whole,
# keeping their times and logging a "New File" line each, writes the start
# of the next one in place as the real tool does, and then waits to be
# killed.
source="$1"
destination="$2"
log=""
for argument in "$@"; do
    case "$argument" in
        /LOG:*) log="${argument#/LOG:}" ;;
    esac
done
: > "$log"
cd "$source" || exit 16
count=0
for file in $(find . -type f | sort); do
    target="$destination/$file"
    mkdir -p "$(dirname "$target")"
    if [ "$count" -ge "$FAKE_ROBOCOPY_WHOLE" ]; then
        head -c 3 "$file" > "$target"
        break
    fi
    cat "$file" > "$target"
    touch -r "$file" "$target"
    printf '\t    New File  \t\t   %s\t%s\n' "$(stat -c '%s' "$file")" "$file" >> "$log"
    count=$((count + 1))
done
while :; do
    sleep 1
done
