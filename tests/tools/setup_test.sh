#!/usr/bin/env bash
# The decisions of tools/setup.sh, taken on made-up machines: a root
# directory holding the files that Debian's packages bring (SETUP_ROOT), an
# effective user id (SETUP_EUID), and stand-ins for apt-get and sudo that
# record how they were called and install nothing. Nothing is installed or
# built.
#
#   bash tests/tools/setup_test.sh tools/setup.sh
set -uo pipefail

setup=$(cd "$(dirname "${1:?the path of tools/setup.sh}")" && pwd)/$(basename "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/setup-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
passed=0

# Where Debian 12 puts a file of each package (what the script looks for
# must be among them).
declare -A files=(
  [cmake]=/usr/bin/cmake
  [make]=/usr/bin/make
  [g++]=/usr/bin/g++
  [tar]=/bin/tar
  [gzip]=/bin/gzip
  [pigz]=/usr/bin/pigz
  [gpgv]=/usr/bin/gpgv
  [gpg]=/usr/bin/gpg
  [gpg-agent]=/usr/bin/gpg-agent
  [nettle-dev]=/usr/include/nettle/sha2.h
  [libgtest-dev]=/usr/include/gtest/gtest.h
  [libarchive-dev]=/usr/include/archive.h
  [xorriso]=/usr/bin/xorriso
  [ansible-core]=/usr/bin/ansible-playbook
  [ansible-lint]=/usr/bin/ansible-lint
  [dpkg-dev]=/usr/bin/dpkg-shlibdeps
  [lintian]=/usr/bin/lintian
  [clang-tidy]="/usr/bin/clang-tidy /usr/bin/run-clang-tidy"
  [clang]=/usr/bin/clang++
  [libclang-rt-15-dev]=/usr/lib/llvm-15/lib/clang/15.0.7/lib/linux/libclang_rt.fuzzer-x86_64.a
  [apt-get]=/usr/bin/apt-get
  [sudo]=/usr/bin/sudo
)
# What a new machine of the kind CI uses has (no nettle-dev, pigz,
# libarchive-dev, xorriso, ansible-core, ansible-lint, dpkg-dev, lintian,
# libclang-rt), and what
# the whole set-up for CI brings.
fresh="apt-get cmake make g++ tar gzip gpgv gpg gpg-agent libgtest-dev clang-tidy clang"
everything="$fresh nettle-dev pigz libarchive-dev xorriso ansible-core ansible-lint dpkg-dev lintian
  libclang-rt-15-dev"

# A made-up machine holding the files of the given packages; apt-get and
# sudo record their calls in $root/calls.
machine() {
  local root package file
  root=$(mktemp -d "$work/root.XXXXXX")
  for package in "$@"; do
    for file in ${files[$package]}; do
      mkdir -p "$root$(dirname "$file")"
      case "$package" in
        apt-get) printf '#!/bin/sh\necho "apt-get $* (DEBIAN_FRONTEND=$DEBIAN_FRONTEND)" >>"%s/calls"\n' \
          "$root" >"$root$file" ;;
        sudo) printf '#!/bin/sh\nprintf "sudo " >>"%s/calls"\nexec "$@"\n' "$root" >"$root$file" ;;
        *) : >"$root$file" ;;
      esac
      chmod +x "$root$file"
    done
  done
  echo "$root"
}

# check NAME ROOT EUID "SETUP ARGUMENTS" STATUS STDOUT [STDERR_PART] [CALLS]
# Runs the script with PATH leading to the root's apt-get and sudo; checks
# its status, its whole standard output, a part of its error stream and,
# when given, the calls recorded.
check() {
  local name=$1 root=$2 euid=$3 arguments=$4 status=$5 out=$6 err_part=${7:-} calls=${8-none}
  local actual_out actual_err actual_status actual_calls
  read -r -a words <<<"$arguments"
  actual_out=$(SETUP_ROOT=$root SETUP_EUID=$euid PATH="$root/usr/bin:$PATH" \
    bash "$setup" "${words[@]}" 2>"$work/err" </dev/null)
  actual_status=$?
  actual_err=$(cat "$work/err")
  actual_calls=$(cat "$root/calls" 2>/dev/null)
  local wrong=()
  [ "$actual_status" = "$status" ] || wrong+=("status $actual_status, expected $status")
  [ "$actual_out" = "$out" ] || wrong+=("standard output:
$actual_out
expected:
$out")
  [[ "$actual_err" == *"$err_part"* ]] || wrong+=("error stream:
$actual_err
expected to hold:
$err_part")
  if [ "$calls" != none ] && [ "$actual_calls" != "$calls" ]; then
    wrong+=("calls:
$actual_calls
expected:
$calls")
  fi
  if [ ${#wrong[@]} -eq 0 ]; then
    passed=$((passed + 1))
  else
    failures=$((failures + 1))
    printf 'FAIL %s\n' "$name"
    printf '  %s\n' "${wrong[@]}"
  fi
}

p=tools/setup.sh
install="apt-get install -y --no-install-recommends"

fresh_root=$(machine $fresh)
check "a fresh machine lacks only nettle-dev and pigz for the demo" "$fresh_root" 0 "--dry-run demo" 0 \
  "$p: missing for demo: nettle-dev pigz
$p: installing them: apt-get update && $install nettle-dev pigz"
check "a fresh machine lacks the libraries, xorriso, Ansible (and its linter) and the Debian package tools for the tests" "$fresh_root" 0 \
  "--dry-run test" 0 \
  "$p: missing for test: nettle-dev pigz libarchive-dev xorriso ansible-core ansible-lint dpkg-dev lintian
$p: installing them: apt-get update && $install nettle-dev pigz libarchive-dev xorriso ansible-core ansible-lint dpkg-dev lintian"
check "as root, apt-get itself installs, without questions" "$fresh_root" 0 "demo" 3 \
  "$p: missing for demo: nettle-dev pigz
$p: installing them: apt-get update && $install nettle-dev pigz" \
  "$p: still missing after apt-get: nettle-dev pigz" \
  "apt-get update -q (DEBIAN_FRONTEND=noninteractive)
$install nettle-dev pigz (DEBIAN_FRONTEND=noninteractive)"

bare_sudo=$(machine apt-get sudo)
check "a user with sudo installs through sudo" "$bare_sudo" 1000 "demo" 3 \
  "$p: missing for demo: cmake make g++ nettle-dev tar gzip pigz gpgv
$p: installing them: sudo apt-get update && sudo $install cmake make g++ nettle-dev tar gzip pigz gpgv" \
  "$p: still missing after apt-get: cmake make g++ nettle-dev tar gzip pigz gpgv" \
  "sudo apt-get update -q (DEBIAN_FRONTEND=noninteractive)
sudo $install cmake make g++ nettle-dev tar gzip pigz gpgv (DEBIAN_FRONTEND=noninteractive)"

bare=$(machine apt-get)
for dry in "--dry-run " ""; do
  check "neither root nor sudo: what to run as root, status 3 (${dry:-not dry})" "$bare" 1000 \
    "${dry}demo" 3 "$p: missing for demo: cmake make g++ nettle-dev tar gzip pigz gpgv" \
    "not root, and sudo is not here. As root, run
  apt-get update && $install cmake make g++ nettle-dev tar gzip pigz gpgv" ""
done

no_apt=$(machine cmake make g++ tar gzip gpgv sudo)
check "no apt-get: what is missing, status 3" "$no_apt" 0 "test" 3 \
  "$p: missing for test: nettle-dev pigz libgtest-dev libarchive-dev gnupg xorriso ansible-core ansible-lint dpkg-dev lintian" \
  "apt-get is not here" ""

all=$(machine $everything)
for use in demo test ci; do
  check "nothing missing for $use: nothing installed" "$all" 1000 "--dry-run $use" 0 \
    "$p: nothing missing for $use"
done

no_agent=$(machine $everything)
rm "$no_agent/usr/bin/gpg-agent"
check "gnupg needs gpg and gpg-agent" "$no_agent" 0 "--dry-run test" 0 \
  "$p: missing for test: gnupg
$p: installing them: apt-get update && $install gnupg"

no_rt=$(machine $fresh)
check "CI needs the fuzzer's runtime besides the tests' packages" "$no_rt" 0 "--dry-run ci" 0 \
  "$p: missing for ci: nettle-dev pigz libarchive-dev xorriso ansible-core ansible-lint dpkg-dev lintian libclang-rt-14-dev
$p: installing them: apt-get update && $install nettle-dev pigz libarchive-dev xorriso ansible-core ansible-lint dpkg-dev lintian libclang-rt-14-dev"

for arguments in "" "--dry-run" "demo test" "deploy" "--quick demo"; do
  check "usage error: '$arguments'" "$all" 0 "$arguments" 2 "" "Usage: tools/setup.sh"
done
help=$(bash "$setup" --help 2>&1)
if [ $? -eq 0 ] && [[ "$help" == *"tools/setup.sh demo"*"--dry-run"*"Exit status"* ]]; then
  passed=$((passed + 1))
else
  failures=$((failures + 1))
  printf 'FAIL --help
%s
' "$help"
fi

echo "setup_test: $passed passed, $failures failed"
[ "$failures" -eq 0 ]
