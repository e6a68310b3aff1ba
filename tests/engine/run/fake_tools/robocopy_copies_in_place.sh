#!/bin/sh
# Stands in for the mirror tool in a whole run: copies every file of the
# source tree (its first argument) into the destination (its second) that
# is missing there or differs in size or time, writing an existing file in
# place as the real tool does, keeps the times, logs one "New File" line per
# file into the file named by /LOG: and exits with 1 (files copied).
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
find . -type f | while read -r file; do
    target="$destination/$file"
    if [ -f "$target" ] && [ "$(stat -c '%s %Y' "$file")" = "$(stat -c '%s %Y' "$target")" ]; then
        continue
    fi
    mkdir -p "$(dirname "$target")"
    cat "$file" > "$target" || exit 16
    touch -r "$file" "$target"
    printf '\t    New File  \t\t   %s\t%s\n' "$(stat -c '%s' "$file")" "$file" >> "$log"
done || exit 16
exit 1
