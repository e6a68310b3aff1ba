#!/usr/bin/env bash
# Fails when a C++ file includes from a layer that its own layer may not use
# (docs/DEVELOPING.md "Modules"): an include from a layer above, or from a
# layer beside it that it does not depend on. Every target exports the
# repository root as its include folder, so neither the compiler nor the
# linker catches such an include, least of all one of a header alone.
# Tests belong to the layer they test: tests/tabs/ is the tabs layer, and it
# may include the test support of the layers the tabs may use, and
# tests/support/.
set -euo pipefail
cd "$(dirname "$0")/.."

# Longest folder first, so that app/services/ is not taken for app/.
layers=(app/command_line app/settings app/backup_plan app/services platform engine wizard shell tabs app cli bench)

# What each layer may include besides itself, the layers below those
# included.
declare -A may_use=(
  [platform]=""
  [engine]="platform"
  [app/command_line]="platform"
  [app/settings]="platform"
  [app/backup_plan]="app/settings engine platform"
  [app/services]="app/backup_plan app/settings engine platform"
  [wizard]="app/services app/backup_plan app/settings engine platform"
  [shell]="app/command_line platform"
  [tabs]="wizard shell app/services app/backup_plan app/settings app/command_line engine platform"
  [app]="tabs wizard shell app/services app/backup_plan app/settings app/command_line engine platform"
  [cli]="app/backup_plan app/settings engine platform"
  [bench]="app tabs wizard shell app/services app/backup_plan app/settings app/command_line engine platform"
)
# Layers that build and run without Qt.
no_qt=" platform engine app/command_line "

layer_of() {
  local path=$1 layer
  for layer in "${layers[@]}"; do
    if [[ $path == "$layer"/* ]]; then
      echo "$layer"
      return
    fi
  done
}

failures=0
while IFS=: read -r file line text; do
  own_path=$file
  is_test=false
  if [[ $file == tests/* ]]; then
    own_path=${file#tests/}
    is_test=true
  fi
  own=$(layer_of "$own_path")
  [[ -n $own ]] || continue

  if [[ $text =~ ^#include\ \<Q ]]; then
    if [[ $no_qt == *" $own "* ]]; then
      echo "$file:$line: ${text} in the $own layer, which builds without Qt"
      failures=$((failures + 1))
    fi
    continue
  fi
  [[ $text =~ ^#include\ \"([^\"]+)\" ]] || continue
  included=${BASH_REMATCH[1]}
  included_path=$included
  if [[ $included == tests/* ]]; then
    if ! $is_test; then
      echo "$file:$line: includes $included, a test file"
      failures=$((failures + 1))
      continue
    fi
    [[ $included == tests/support/* ]] && continue
    included_path=${included#tests/}
  fi
  target=$(layer_of "$included_path")
  [[ -n $target && $target != "$own" ]] || continue
  if [[ " ${may_use[$own]} " != *" $target "* ]]; then
    echo "$file:$line: includes $included from the $target layer, which the $own layer may not use"
    failures=$((failures + 1))
  fi
done < <(git ls-files -- '*.cpp' '*.h' | xargs grep -Hn -E '^#include [<"]')

if ((failures > 0)); then
  echo "check-layers: $failures include(s) against the layering" >&2
  exit 1
fi
echo "check-layers: every include keeps to the layering"
