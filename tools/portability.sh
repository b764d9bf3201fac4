#!/usr/bin/env bash
# What a machine needs to run a built installer, read off the binary itself:
# its size, the shared libraries its dynamic section names, and the oldest
# GNU C library it starts on, which is the highest GLIBC_x.y version among
# the symbols it imports (with those symbols).
#
#   tools/portability.sh [INSTALLER]      (default: build/medium/install)
#
# READELF names the readelf to use (default: readelf, from binutils).
set -euo pipefail

binary=${1:-build/medium/install}
readelf=${READELF:-readelf}
[ -f "$binary" ] || { echo "tools/portability.sh: $binary: no such file" >&2; exit 2; }

bytes=$(stat -c %s "$binary")
echo "size: $(awk -v b="$bytes" 'BEGIN { printf "%.1f MB", b / 1000000 }')"

needed=$("$readelf" --dynamic --wide "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\].*/\1/p')
echo "needs: $(echo $needed)"

imports=$("$readelf" --dyn-syms --wide "$binary" | grep -o '[^ ]*@GLIBC_[0-9.]*' | sort -u || true)
if [ -z "$imports" ]; then
  echo "C library: no versioned symbol of glibc imported"
  exit 0
fi
floor=$(grep -o 'GLIBC_[0-9.]*$' <<<"$imports" | sort -uV | tail -n 1)
symbols=$(grep "@$floor\$" <<<"$imports" | sed 's/@.*//')
echo "C library: glibc ${floor#GLIBC_} or later (asked for by $(echo $symbols))"
