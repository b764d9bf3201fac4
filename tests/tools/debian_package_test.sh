#!/usr/bin/env bash
# Runs the commands of the guide's "The Debian package" block, as written,
# on the build tree, with a scratch directory for the package: cpack makes
# it, dpkg -c lists it, lintian finds no error in it. Then checks what it
# holds (the installer in libexec, nothing called install on PATH, the
# manual pages compressed from doc/, the copyright), what it depends on,
# and, unpacked with dpkg -x, that its mkmedium writes a medium with its
# own installer without being told where that is, and its checkmedium
# passes the medium.
#
#   bash tests/tools/debian_package_test.sh GUIDE SOURCE_DIR BUILD_DIR
# Exit status 77 (skipped) without cpack, dpkg-deb, dpkg-shlibdeps or
# lintian.
set -uo pipefail
guide=$1 source_dir=$2 build_dir=$3
for program in cpack dpkg-deb dpkg-shlibdeps lintian; do
  command -v $program >/dev/null || { echo "skipped: $program is not installed"; exit 77; }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The first argument, then the others, one a line; a failure.
fail() {
  echo "$1"
  shift
  [ $# -eq 0 ] || printf '%s\n' "$@"
  exit 1
}

# The block's commands, one a line, with the scratch directory standing in
# for build/deb.
block=$(sed -n '/^### The Debian package/,/^##/p' "$guide" |
  awk '/^```sh$/{on=1; next} /^```$/{if (on) exit} on')
[ "$(wc -l <<<"$block")" = 3 ] || fail "expected the section's first sh block to hold 3 commands:" "$block"
declare -A out
while IFS= read -r line; do
  command=$(sed -e 's/ *#.*//' -e "s|build/deb|$scratch/deb|g" -e "s|build/|$build_dir/|g" <<<"$line")
  word=${command%% *}
  out[$word]=$(cd "$scratch" && bash -c "$command" 2>&1) ||
    fail "$line: failed (status $?):" "${out[$word]}"
done <<<"$block"
for word in cpack dpkg lintian; do
  [ -n "${out[$word]+set}" ] || fail "the block runs no $word"
done
if grep -q '^E: ' <<<"${out[lintian]}"; then fail "lintian finds errors:" "${out[lintian]}"; fi

shopt -s nullglob
packages=("$scratch"/deb/install-medium_*.deb)
[ ${#packages[@]} = 1 ] || fail "expected one install-medium_*.deb in build/deb, found ${#packages[@]}"
package=${packages[0]}

if grep -Eq '/(s?bin|games)/install$' <<<"${out[dpkg]}"; then
  fail "an install on PATH would hide the system's install(1):" "${out[dpkg]}"
fi

# The files (not the directories), with their modes and owners.
files=$(awk '$1 !~ /^d/ {print $1, $2, $6}' <<<"${out[dpkg]}" | sort -k3)
expected="-rwxr-xr-x root/root ./usr/bin/checkmedium
-rwxr-xr-x root/root ./usr/bin/mkmedium
-rwxr-xr-x root/root ./usr/libexec/install-medium/install
-rw-r--r-- root/root ./usr/share/doc/install-medium/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/install-medium/copyright
-rw-r--r-- root/root ./usr/share/man/man1/checkmedium.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/mkmedium.1.gz
-rw-r--r-- root/root ./usr/share/man/man8/install-medium.8.gz"
[ "$files" = "$expected" ] || fail "dpkg -c lists:" "$files" "expected:" "$expected"

field() { dpkg-deb --field "$package" "$1"; }
[ "$(field Package)" = install-medium ] || fail "the package is called $(field Package)"
depends=$(field Depends)
for needed in "tar (>= " "gzip (>= " gpgv libarchive libc6; do
  [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done

# Unpacked where nothing of the build tree is near.
dpkg-deb -x "$package" "$scratch/root" || fail "dpkg -x failed"
root=$scratch/root
for page in man1/mkmedium.1 man1/checkmedium.1 man8/install-medium.8; do
  cmp -s <(gunzip -c "$root/usr/share/man/$page.gz") "$source_dir/doc/${page#*/}" ||
    fail "usr/share/man/$page.gz is not doc/${page#*/} compressed"
done
grep -q '^License: Apache-2.0$' "$root/usr/share/doc/install-medium/copyright" ||
  fail "the copyright names no Apache-2.0 license"

mkdir -p "$scratch/staging/bin"
echo "the tool" >"$scratch/staging/bin/tool"
printf 'title T\nmodule M [all]\n  optional "A" 02: bin/tool\n' >"$scratch/m.manifest"
made=$(cd "$scratch" && "$root/usr/bin/mkmedium" m.manifest staging medium 2>&1) ||
  fail "the package's mkmedium, without --installer=, failed (status $?):" "$made"
cmp -s "$scratch/medium/install" "$root/usr/libexec/install-medium/install" ||
  fail "the medium's installer is not the package's /usr/libexec/install-medium/install"
checked=$("$root/usr/bin/checkmedium" "$scratch/medium" 2>&1) ||
  fail "the package's checkmedium refuses the medium (status $?):" "$checked"
echo "debian package: $(basename "$package") built, listed and lintian-clean; its mkmedium finds its installer"
