#!/usr/bin/env bash
# Checks the layering of src/: each folder includes only itself and the
# folders listed for it below, and no two source units (a .h with its .cpp)
# include each other. Prints every offending include; exits 1 if any.
set -euo pipefail
cd "$(dirname "$0")/../src"

# folder: the folders it may include (besides itself)
declare -A allowed=(
  [system]=""
  [messages]=""
  [checksums]=""
  [medium]="system"
  [record]="medium checksums system"
  [console]="messages system"
  [selection]="console messages medium system"
  [operations]="selection console messages record medium checksums system"
  [dialogue]="operations selection console messages record medium checksums system"
  [authoring]="medium checksums system"
  [checking]="record medium checksums system"
)

status=0
while IFS= read -r file; do
  folder=${file%%/*}
  [ "$folder" = "$file" ] && continue  # main.cpp at the top may use anything
  if [ -z "${allowed[$folder]+set}" ]; then
    echo "$file: folder '$folder' has no place in the layer table" >&2
    status=1
    continue
  fi
  while IFS= read -r target; do
    to=${target%%/*}
    [ "$to" = "$folder" ] && continue
    case " ${allowed[$folder]} " in
      *" $to "*) ;;
      *) echo "$file includes $target: $folder may not use $to" >&2; status=1 ;;
    esac
  done < <(sed -n 's/^#include "\([^"]*\/[^"]*\)".*/\1/p' "$file")
done < <(find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort)

# Units that include each other: a unit is a header with its source file.
edges=$(find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | while IFS= read -r file; do
  unit=${file%.*}
  sed -n 's/^#include "\([^"]*\)\.h".*/\1/p' "$file" | while IFS= read -r to; do
    [ "$to" != "$unit" ] && echo "$unit $to"
  done
done | sort -u)
while read -r a b; do
  if grep -qx "$b $a" <<<"$edges" && [[ "$a" < "$b" ]]; then
    echo "$a and $b include each other" >&2
    status=1
  fi
done <<<"$edges"

[ $status -eq 0 ] && echo "layers: every include runs down, no two units include each other"
exit $status
