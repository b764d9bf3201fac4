#!/usr/bin/env bash
# Sets up a Debian machine for this project, then builds and runs it. The
# README's two commands and .ci/run all come through here, so they cannot
# drift apart.
#
#   tools/setup.sh demo   the installer, mkmedium and the sample media
#                         (build-demo/), then the installer on the sample
#                         medium, answering at this terminal
#   tools/setup.sh test   everything (build/), then every test
#   tools/setup.sh ci     as test, with what .ci/run needs besides
#                         (clang-tidy, clang++ with libFuzzer)
#
# Options:
#   --dry-run   say what is missing and what would be installed, install
#               and build nothing; the status is the one the installing
#               step would end with
#   --werror    warnings are errors
#
# What is missing is decided by looking for files each package brings
# (below SETUP_ROOT, "/" unless set); whether it can be installed, by the
# effective user id (SETUP_EUID, the real one unless set) and by
# apt-get and sudo below SETUP_ROOT. Both are set by the tests only.
#
# Exit status: 0 done; 2 usage; 3 something is missing and cannot be
# installed here (the message says what and how); otherwise the status of
# the failing step (apt-get, cmake, ctest or the installer).
set -euo pipefail

readonly program=tools/setup.sh
root=${SETUP_ROOT:-}
euid=${SETUP_EUID:-$EUID}

# Debian package, then the files that show it installed (a glob stands for
# any match). One table per use, each adding to the one before.
demo_packages=(
  "cmake       /usr/bin/cmake"
  "make        /usr/bin/make"
  "g++         /usr/bin/g++"
  "nettle-dev  /usr/include/nettle/sha2.h"
  "tar         /bin/tar"
  "gzip        /bin/gzip"
  "pigz        /usr/bin/pigz"
  "gpgv        /usr/bin/gpgv"
)
test_packages=(
  "libgtest-dev    /usr/include/gtest/gtest.h"
  "libarchive-dev  /usr/include/archive.h"
  "gnupg           /usr/bin/gpg /usr/bin/gpg-agent"
  "xorriso         /usr/bin/xorriso"
  "ansible-core    /usr/bin/ansible-playbook"
  "ansible-lint    /usr/bin/ansible-lint"
  "dpkg-dev        /usr/bin/dpkg-shlibdeps"
  "lintian         /usr/bin/lintian"
)
ci_packages=(
  "clang-tidy          /usr/bin/clang-tidy /usr/bin/run-clang-tidy"
  "clang               /usr/bin/clang++"
  "libclang-rt-14-dev  /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a"
)

usage() {
  echo "Usage: $program [--dry-run] [--werror] demo|test|ci" >&2
  echo "Try '$program --help' for more information." >&2
  exit 2
}

help() {
  sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "${BASH_SOURCE[0]}"
  exit 0
}

dry_run=false
werror=OFF
use=
while [ $# -gt 0 ]; do
  case "$1" in
    --dry-run) dry_run=true ;;
    --werror) werror=ON ;;
    --help) help ;;
    demo | test | ci) [ -z "$use" ] || usage; use=$1 ;;
    *) echo "$program: unknown word: $1" >&2; usage ;;
  esac
  shift
done
[ -n "$use" ] || usage

# Whether every file (or glob) given is there below the root.
present() {
  local probe
  for probe in "$@"; do
    compgen -G "$root$probe" >/dev/null || return 1
  done
}

case "$use" in
  demo) packages=("${demo_packages[@]}") ;;
  test) packages=("${demo_packages[@]}" "${test_packages[@]}") ;;
  ci) packages=("${demo_packages[@]}" "${test_packages[@]}" "${ci_packages[@]}") ;;
esac

# The packages of the table whose files are not all there.
find_missing() {
  local line words
  missing=()
  for line in "${packages[@]}"; do
    read -r -a words <<<"$line"
    present "${words[@]:1}" || missing+=("${words[0]}")
  done
}

find_missing

if [ ${#missing[@]} -eq 0 ]; then
  echo "$program: nothing missing for $use"
else
  echo "$program: missing for $use: ${missing[*]}"
  install_command=(apt-get install -y --no-install-recommends "${missing[@]}")
  if [ ! -x "$root/usr/bin/apt-get" ]; then
    echo "$program: apt-get is not here (not Debian?): install ${missing[*]} with this system's package manager, then run this again" >&2
    exit 3
  elif [ "$euid" -eq 0 ]; then
    as=()
  elif [ -x "$root/usr/bin/sudo" ]; then
    as=(sudo)
  else
    echo "$program: cannot install them: not root, and sudo is not here. As root, run" >&2
    echo "  apt-get update && ${install_command[*]}" >&2
    echo "then run this again." >&2
    exit 3
  fi
  echo "$program: installing them: ${as[*]:+${as[*]} }apt-get update && ${as[*]:+${as[*]} }${install_command[*]}"
  if $dry_run; then exit 0; fi
  export DEBIAN_FRONTEND=noninteractive
  status=0
  "${as[@]}" apt-get update -q && "${as[@]}" "${install_command[@]}" || status=$?
  if [ $status -ne 0 ]; then
    echo "$program: apt-get failed (status $status); ${missing[*]} still missing" >&2
    exit $status
  fi
  find_missing
  if [ ${#missing[@]} -gt 0 ]; then
    echo "$program: still missing after apt-get: ${missing[*]}" >&2
    exit 3
  fi
fi
if $dry_run; then exit 0; fi

cd "$(dirname "${BASH_SOURCE[0]}")/.."
case "$use" in
  demo)
    cmake --preset demo -DINSTALLER_WERROR=$werror >/dev/null
    cmake --build --preset demo
    cd build-demo/medium
    cat >&2 <<'EOF'

Starting the installer on the sample medium (build-demo/medium):
type . at the mount point question, a new directory such as /tmp/demo at
the install directory question, and Enter at every further question.

EOF
    exec ./install -load
    ;;
  test | ci)
    cmake --preset default -DINSTALLER_WERROR=$werror
    cmake --build --preset default
    ctest --preset default </dev/null
    ;;
esac
