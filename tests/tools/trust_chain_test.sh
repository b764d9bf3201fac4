#!/usr/bin/env bash
# Runs the commands of the guide's "Signed media" section, as written, in a
# scratch directory: the vendor's key (made without a passphrase), the signed
# medium, the administrator's trusted key, checkmedium and the installer on
# the medium. Then forges the medium's list and sees both refuse it. The
# section's recipe for a build machine that signs unattended runs on its
# own, with no terminal and gpg's agent ended before mkmedium signs, so the
# passphrase can only come from where the recipe puts it.
#
#   bash tests/tools/trust_chain_test.sh GUIDE SOURCE_DIR MKMEDIUM CHECKMEDIUM INSTALLER
# Exit status 77 (skipped) without gpg or gpgv.
set -uo pipefail
guide=$1 source_dir=$2 mkmedium=$3 checkmedium=$4 installer=$5
command -v gpg >/dev/null || { echo "skipped: gpg is not installed"; exit 77; }
[ -x /usr/bin/gpgv ] || [ -x /bin/gpgv ] || { echo "skipped: gpgv is not installed"; exit 77; }

scratch=$(mktemp -d)
cleanup() {
  GNUPGHOME=$scratch/home/release-keys gpgconf --kill all 2>/dev/null
  GNUPGHOME=$scratch/home/.gnupg gpgconf --kill all 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
mkdir -p "$scratch/home" "$scratch/build" "$scratch/bin" "$scratch/inst"
ln -s "$source_dir/sample" "$scratch/sample"
ln -s "$mkmedium" "$scratch/build/mkmedium"
ln -s "$checkmedium" "$scratch/bin/checkmedium"

# The section's shell blocks, with the scratch directory standing in for the
# places of a real machine.
section=$(sed -n '/^## Signed media/,/^## [^S]/p' "$guide")
blocks=$(awk '/^```sh$/{on=1; next} /^```$/{if (on) print "#"; on=0} on' <<<"$section")
[ "$(grep -c '^#$' <<<"$blocks")" = 4 ] || { echo "expected 4 sh blocks in the section"; exit 1; }
unattended=$(awk '/^#$/{n++; next} n == 1' <<<"$blocks")
blocks=$(awk '/^#$/{n++; if (n != 2) print; next} n != 1' <<<"$blocks")
script=$(sed -e "s|gpg --quick-generate-key|gpg --batch --passphrase '' --quick-generate-key|" \
             -e "s|/etc/install-medium|$scratch/etc/install-medium|g" \
             -e "s|/mnt/cdrom|$scratch/build/medium-signed|g" \
             -e "s|/opt/install-tools/libexec/install-medium/install|$installer|g" <<<"$blocks")
run() {
  (cd "$scratch" && HOME=$scratch/home PATH=$scratch/bin:$PATH LANG=C \
    INSTALL_MEDIUM_KEYRING=$scratch/etc/install-medium/trusted.gpg.d \
    bash -e -c "$1" <<<$'.\n'"$scratch/inst"$'\n\n\n\n\n\n')
}

out=$(run "$script" 2>&1)
status=$?
if [ $status -ne 0 ] || ! grep -q "Finished loading package(s)" <<<"$out" ||
   [ ! -f "$scratch/inst/tools/edit" ]; then
  echo "the section's commands failed (status $status):"
  echo "$out"
  exit 1
fi

# The unattended recipe, in a home of its own.
mkdir -p "$scratch/unattended/home" "$scratch/unattended/build" "$scratch/unattended/media"
ln -s "$source_dir/sample" "$scratch/unattended/sample"
ln -s "$mkmedium" "$scratch/unattended/build/mkmedium"
recipe=$(sed -e "s|/media/release-keys|$scratch/unattended/media/release-keys|g" \
             -e 's|^build/mkmedium|gpgconf --kill gpg-agent \&\& build/mkmedium|' <<<"$unattended")
out=$(cd "$scratch/unattended" && HOME=$scratch/unattended/home RELEASE_PASSPHRASE='correct horse' \
  setsid bash -e -c "$recipe" </dev/null 2>&1)
status=$?
GNUPGHOME=$scratch/unattended/home/release-keys gpgconf --kill all 2>/dev/null
GNUPGHOME=$scratch/unattended/media/release-keys/gnupg gpgconf --kill all 2>/dev/null
if [ $status -ne 0 ] || [ ! -s "$scratch/unattended/build/medium-signed/00.sig" ] ||
   ! grep -q "^passphrase-file " "$scratch/unattended/home/release-keys/gpg.conf"; then
  echo "the unattended signing recipe failed (status $status):"
  echo "$out"
  exit 1
fi

# A forged list: each command of the last block (checkmedium, the installer)
# refuses the medium.
echo "# forged" >>"$scratch/build/medium-signed/00.sum"
last=$(awk '/^#$/{n++; next} n == 2' <<<"$script")
while IFS= read -r command; do
  out=$(run "$command" 2>&1)
  status=$?
  if [ $status -ne 1 ] || ! grep -Eq "00.sig: bad signature by key [0-9A-F]{40}: " <<<"$out"; then
    echo "$command: a forged medium was not refused (status $status):"
    echo "$out"
    exit 1
  fi
done <<<"$last"
echo "trust chain: the guide's commands sign (also unattended), trust, check and load; a forged list is refused"
