#!/usr/bin/env bash
# The Ansible role of contrib/ansible, run as an administrator runs it: its
# example playbook and answers against two hosts on this machine (local
# connection), each with its own medium and install directory; alpha's
# medium is already on the host, beta's is copied from the controller and
# signed by a throwaway vendor key that beta trusts.
# Ansible's verdict for each host is read from its output, the files from
# the install directories. Then the guide's ad-hoc commands, as written.
#
#   bash tests/tools/ansible_rollout_test.sh GUIDE SOURCE_DIR MKMEDIUM CHECKMEDIUM INSTALLER
# Exit status 77 (skipped) without ansible-playbook or gpg.
set -uo pipefail
guide=$(realpath "$1") source_dir=$(realpath "$2") mkmedium=$(realpath "$3")
checkmedium=$(realpath "$4") installer=$(realpath "$5")
command -v ansible-playbook >/dev/null ||
  { echo "skipped: ansible-playbook is not installed (Debian package ansible-core)"; exit 77; }
command -v gpg >/dev/null || { echo "skipped: gpg is not installed"; exit 77; }

scratch=$(mktemp -d)
export GNUPGHOME=$scratch/vendor-keys
trap 'gpgconf --kill all 2>/dev/null; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/bin" "$scratch/alpha" "$scratch/beta"
mkdir -m 700 "$GNUPGHOME"
ln -s "$checkmedium" "$scratch/bin/checkmedium"
vendor='<release@vendor.example.invalid>'
gpg --batch --quiet --passphrase '' --quick-generate-key "Vendor $vendor" ed25519 sign never 2>/dev/null &&
  gpg --batch --quiet --output "$scratch/vendor.gpg" --export "$vendor" ||
  { echo "gpg could not make a key"; exit 1; }
medium() {  # OUTPUT_DIR [OPTION]...
  local output=$1
  shift
  "$mkmedium" --installer="$installer" "$@" "$source_dir/sample/sample.manifest" \
    "$source_dir/sample/staging" "$output" >/dev/null || { echo "mkmedium failed"; exit 1; }
}
medium "$scratch/alpha/medium"
medium "$scratch/controller-medium" --sign="$vendor"

cat >"$scratch/inventory.ini" <<EOF
[product]
alpha ansible_connection=local install_medium_path=$scratch/alpha/medium install_medium_dir=$scratch/alpha/opt
beta ansible_connection=local install_medium_src=$scratch/controller-medium install_medium_path=$scratch/beta/medium install_medium_dir=$scratch/beta/opt install_medium_keyring=$scratch/vendor.gpg

[product:vars]
ansible_python_interpreter=$(command -v python3)
EOF

export HOME=$scratch/home PATH=$scratch/bin:$PATH ANSIBLE_NOCOLOR=1 ANSIBLE_FORCE_COLOR=0
export ANSIBLE_ROLES_PATH=$source_dir/contrib/ansible/roles ANSIBLE_LOCAL_TEMP=$scratch/home/tmp
export ANSIBLE_REMOTE_TEMP=$scratch/home/remote-tmp ANSIBLE_HOST_KEY_CHECKING=False
failures=0
out=""

playbook() {
  out=$(cd "$source_dir/contrib/ansible" &&
    ansible-playbook -i "$scratch/inventory.ini" playbook.yml "$@" 2>&1)
}

# verdict HOST: changed, ok or failed for the role's installer task.
verdict() {
  awk -v host="$1" '
    /^TASK \[install_medium : The product from the medium/ { on = 1; next }
    /^(TASK|PLAY RECAP)/ { on = 0 }
    on && index($0, "changed: [" host "]") == 1 { print "changed" }
    on && index($0, "ok: [" host "]") == 1 { print "ok" }
    on && index($0, "fatal: [" host "]") == 1 { print "failed" }' <<<"$out"
}

# expect WHAT ALPHA BETA: the two hosts' verdicts for that run.
expect() {
  local what=$1 alpha beta
  alpha=$(verdict alpha) beta=$(verdict beta)
  if [ "$alpha" != "$2" ] || [ "$beta" != "$3" ]; then
    failures=$((failures + 1))
    echo "FAIL $what: alpha $alpha, beta $beta; expected alpha $2, beta $3"
    echo "$out"
  fi
}

# files HOST: what the host's install directory holds.
files() { (cd "$scratch/$1/opt" 2>/dev/null && find . -mindepth 1 | sort | tr '\n' ' '); }

check() {
  if ! eval "$2"; then
    failures=$((failures + 1))
    echo "FAIL $1"
    [ -n "$out" ] && echo "$out"
  fi
}

# The answers choose "File viewer" in Base tools and "Sample maps" in
# Sample data; the required software comes with them.
chosen="./data ./data/maps.dat ./data/maps.idx ./doc ./doc/README ./doc/man ./doc/man/install.1 ./tools ./tools/view "

playbook --check
expect "check mode before the first load" changed changed
check "check mode wrote nothing" '[ ! -e "$scratch/alpha/opt" ] && [ ! -e "$scratch/beta/medium" ]'

playbook
expect "first load" changed changed
check "the first load installed the chosen packages" \
  '[ "$(files alpha)" = "$chosen" ] && [ "$(files beta)" = "$chosen" ]'

before=$(stat -c '%i %Z' "$scratch/alpha/opt/tools/view")
playbook
expect "second load" ok ok
check "a second load leaves the files alone" \
  '[ "$(stat -c "%i %Z" "$scratch/alpha/opt/tools/view")" = "$before" ]'
check "the recap says nothing changed" \
  'grep -Eq "^alpha +: ok=[0-9]+ +changed=0 .*failed=0" <<<"$out" &&
   grep -Eq "^beta +: ok=[0-9]+ +changed=0 .*failed=0" <<<"$out"'

playbook --check
expect "check mode on installed hosts" ok ok

# A damaged archive on alpha's medium; beta has lost a file.
cp "$scratch/alpha/medium/03.tar" "$scratch/03.tar"
printf 'X' | dd of="$scratch/alpha/medium/03.tar" bs=1 seek=600 conv=notrunc status=none
rm "$scratch/beta/opt/tools/view"
playbook
expect "a damaged medium on alpha" failed changed
check "alpha's failure names the archive" \
  'grep -q "^fatal: \[alpha\].*03.tar: checksum does not match" <<<"$out"'
check "beta was loaded again" '[ -f "$scratch/beta/opt/tools/view" ]'
check "the recap counts alpha failed, beta not" \
  'grep -Eq "^alpha +: .*failed=1" <<<"$out" && grep -Eq "^beta +: .*failed=0" <<<"$out"'
cp "$scratch/03.tar" "$scratch/alpha/medium/03.tar"

playbook -e install_medium_mode=verify
expect "verify, all there" ok ok
rm "$scratch/alpha/opt/data/maps.dat"
playbook -e install_medium_mode=verify
expect "verify with a file deleted on alpha" failed ok
check "the failure counts the missing file" \
  'grep -q "^fatal: \[alpha\].*1 file(s) and 0 directory(ies) missing" <<<"$out"'

playbook
expect "a load puts the deleted file back" changed ok

# The guide's ad-hoc commands, as written, with this inventory.
adhoc=$(sed -n '/^## Scripting and many machines/,/^## [^S]/p' "$guide" | grep '^ansible product -i inventory.ini ')
check "the guide shows ad-hoc commands" '[ -n "$adhoc" ]'
while IFS= read -r command; do
  out=$(cd "$source_dir/contrib/ansible" &&
    eval "${command/-i inventory.ini /-i $scratch/inventory.ini }" 2>&1)
  check "$command: both hosts answer with status 0" \
    'grep -Eq "^alpha \| CHANGED \| rc=0" <<<"$out" && grep -Eq "^beta \| CHANGED \| rc=0" <<<"$out"'
done <<<"$adhoc"

# Both hosts told to trust the vendor's key: alpha's medium is not signed.
playbook -e install_medium_keyring="$scratch/vendor.gpg"
expect "an unsigned medium where a key is trusted" failed ok
check "alpha's failure says the list is not signed" \
  'grep -q "^fatal: \[alpha\].*00.sig: missing" <<<"$out"'

playbook -e install_medium_mode=remove
expect "remove" changed changed
check "removal leaves the required software" \
  '[ "$(files alpha)" = "./data ./doc ./doc/README ./doc/man ./tools " ]'
playbook -e install_medium_mode=remove
expect "remove again" ok ok

[ "$failures" -eq 0 ] && echo "ansible rollout: first load, second load, a damaged host, verify, remove and check mode"
[ "$failures" -eq 0 ]
