#!/usr/bin/env bash
# CI: builds the Debian package from the test build (make package), unpacks
# it into a fresh folder tree with dpkg-deb -x (no container, nothing
# installed on this machine) and checks what it holds: every file in its
# place, the menu entry, the AppStream entry and the manual pages valid,
# lintian without errors, the completion answering, and the installed
# programs running in a throw-away world of their own.
#
#   scripts/check-package.sh        BUILD_DIR=DIR picks another build folder
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build}
app_id=app.kestrova.Kestrova
icon_sizes=(16 32 48 64 128 256)

failures=0
fail() {
    echo "check-package: FAIL: $*" >&2
    failures=$((failures + 1))
}

# One package only: an earlier version's must not be the one checked.
rm -rf "$build_dir/package"
make package BUILD_DIR="$build_dir"
shopt -s nullglob
debs=("$build_dir"/package/kestrova_*.deb)
shopt -u nullglob
if [ ${#debs[@]} -ne 1 ]; then
    echo "check-package: expected one package in $build_dir/package, found ${#debs[@]}" >&2
    exit 1
fi
deb=${debs[0]}
echo "check-package: checking $deb"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
dpkg-deb -x "$deb" "$root"
usr=$root/usr

# Every file the package must install.
expected=(
    bin/kestrova bin/kestrova-cli bin/kestrova-context-menu
    share/kestrova/icon.ico share/kestrova/kvx_icon.png
    share/applications/$app_id.desktop
    share/metainfo/$app_id.metainfo.xml
    share/man/man1/kestrova.1.gz share/man/man1/kestrova-cli.1.gz
    share/man/man1/kestrova-context-menu.1.gz
    share/bash-completion/completions/kestrova-cli
    lib/systemd/user/kestrova-backup.service lib/systemd/user/kestrova-backup.timer
    share/doc/kestrova/copyright share/doc/kestrova/changelog.gz
)
for size in "${icon_sizes[@]}"; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
for file in "${expected[@]}"; do
    [ -f "$usr/$file" ] || fail "missing /usr/$file"
done
for program in kestrova kestrova-cli kestrova-context-menu; do
    [ -x "$usr/bin/$program" ] || fail "/usr/bin/$program is not executable"
done
# Images belong in share/, never beside the programs.
for stray in "$usr"/bin/*.png "$usr"/bin/*.ico; do
    if [ -e "$stray" ]; then
        fail "image in bin/: ${stray#"$root"}"
    fi
done

# The menu icon is icon.ico's frame of the same size (a fuzz of 1% for the
# 256-pixel frame, which icon.ico keeps with 16 bits a channel).
for size in "${icon_sizes[@]}"; do
    png=$usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png
    [ -f "$png" ] || continue
    [ "$(identify -format '%wx%h' "$png")" = "${size}x${size}" ] ||
        fail "$png is not ${size}x${size}"
    frame=$(identify -format '%p %w\n' resources/icon.ico | awk -v size="$size" '$2 == size { print $1 }')
    if [ -z "$frame" ]; then
        fail "resources/icon.ico has no ${size}-pixel frame"
    elif ! differing=$(compare -metric AE -fuzz 1% "resources/icon.ico[$frame]" "$png" null: 2>&1) ||
        [ "$differing" != 0 ]; then
        fail "the ${size}-pixel menu icon differs from icon.ico's frame ($differing pixels): run resources/make_icons.sh"
    fi
done

# The entries name each other and the icon by the application's id.
desktop=$usr/share/applications/$app_id.desktop
grep -qx "Icon=$app_id" "$desktop" || fail "the menu entry's Icon= is not $app_id"
grep -qx "Exec=kestrova" "$desktop" || fail "the menu entry does not run kestrova"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" \
    "$usr/share/metainfo/$app_id.metainfo.xml" || fail "the AppStream entry does not launch $app_id.desktop"

desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$usr/share/metainfo/$app_id.metainfo.xml" || fail "appstreamcli validate"
for page in "$usr"/share/man/man1/*.1.gz; do
    # man prints the warnings of groff and of its own; any is a failure.
    warnings=$(LC_ALL=C.UTF-8 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man --warnings ${page#"$root"}: $warnings"
done
# Its tags are shown (docs/DEVELOPING.md says why the remaining ones stay);
# an error fails. As root it says so on every run, which is no tag.
if ! lintian --fail-on error --display-info "$deb" >"$work/lintian.txt" 2>&1; then
    fail "lintian reports errors"
fi
grep -v "running with root privileges" "$work/lintian.txt" || true

# The completion, as bash loads it, completes the commands and options.
completion_of() {
    bash -c 'source /usr/share/bash-completion/bash_completion
             source "$1"; shift
             COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
             COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
             _kestrova_cli kestrova-cli "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
             echo "${COMPREPLY[*]}"' completion "$usr/share/bash-completion/completions/kestrova-cli" "$@"
}
[ "$(completion_of kestrova-cli re)" = "restore rebuild restore-folder" ] ||
    fail "completion of 'kestrova-cli re'"
[ "$(completion_of kestrova-cli backup --max)" = --max-size-mb ] ||
    fail "completion of 'kestrova-cli backup --max'"
[ "$(completion_of kestrova-cli run --)" = --min-free-space-mb ] ||
    fail "completion of 'kestrova-cli run --'"
[ "$(completion_of kestrova-cli prune /backup --older-than 30 --d)" = --dry-run ] ||
    fail "completion of 'kestrova-cli prune /backup --older-than 30 --d'"

# The installed programs, in a world of their own: nothing of the real
# user's is read or written, and no shutdown can happen.
world=$work/world
mkdir -p "$world"/{config,data,cache,state,appdata,runtime,tmp}
run_installed() {
    env HOME="$world" XDG_CONFIG_HOME="$world/config" XDG_DATA_HOME="$world/data" \
        XDG_CACHE_HOME="$world/cache" XDG_STATE_HOME="$world/state" APPDATA="$world/appdata" \
        TMPDIR="$world/tmp" XDG_RUNTIME_DIR="$world/runtime" KESTROVA_TEST_RUNTIME_BASE="$world/runtime" \
        QT_QPA_PLATFORM=offscreen KESTROVA_SHUTDOWN_COMMAND=true \
        timeout 60 "$@"
}
expect_usage() {
    local program=$1 output
    if ! output=$(run_installed "$usr/bin/$program" --help); then
        fail "$program --help failed"
    elif [[ $output != usage:* ]]; then
        fail "$program --help printed no usage: $output"
    fi
}
expect_usage kestrova
expect_usage kestrova-cli
expect_usage kestrova-context-menu
version=$(sed -n 's/^project(Kestrova VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
expect_version() {
    local program=$1 output
    if ! output=$(run_installed "$usr/bin/$program" --version); then
        fail "$program --version failed"
    elif [[ $output != "$program $version" ]]; then
        fail "$program --version printed \"$output\", not \"$program $version\""
    fi
}
expect_version kestrova
expect_version kestrova-cli
expect_version kestrova-context-menu

# A backup and its listing with the installed kestrova-cli.
mkdir -p "$world/source" "$world/backup"
echo "check" >"$world/source/file.txt"
run_installed "$usr/bin/kestrova-cli" backup "$world/source" "$world/backup" --new 2>"$work/backup.log" ||
    { cat "$work/backup.log" >&2; fail "kestrova-cli backup"; }
versions=$(run_installed "$usr/bin/kestrova-cli" versions "$world/backup" file.txt 2>>"$work/backup.log") ||
    true
if [[ $versions != *current* ]]; then
    cat "$work/backup.log" >&2
    fail "kestrova-cli versions lists no current version: $versions"
fi

# The application's settings backed up by the installed kestrova-cli run.
mkdir -p "$world/config/Kestrova" "$world/settings-backup"
cat >"$world/config/Kestrova/Kestrova.conf" <<SETTINGS
[General]
setup_complete=true
source_directory=/
backup_directory=$world/settings-backup
source_folders=$world/source
SETTINGS
run_installed "$usr/bin/kestrova-cli" run 2>"$work/run.log" ||
    { cat "$work/run.log" >&2; fail "kestrova-cli run"; }
grep -q "^last_backup_date=" "$world/config/Kestrova/Kestrova.conf" ||
    fail "kestrova-cli run recorded no last_backup_date"

if [ "$failures" -ne 0 ]; then
    echo "check-package: $failures checks failed" >&2
    exit 1
fi
echo "check-package: the package is complete and its files are valid"
