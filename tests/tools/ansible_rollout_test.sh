#!/usr/bin/env bash
# The Ansible role of contrib/ansible, run as an administrator runs it: its
# example playbook against four hosts on this machine (local connection),
# each with its own medium, install directory and packages, from an
# inventory in the example's form:
#   alpha  the sample medium, already on the host; the file viewer, the
#          sample maps and the documentation's default;
#   beta   the sample medium signed by a throwaway vendor key that beta
#          trusts, copied from the controller; all of Base tools, nothing
#          of Documentation (not even its required software);
#   gamma  another product, whose links point outside it; every module's
#          default;
#   delta  the sample medium, driven with the example's recorded answers.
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
mkdir -p "$scratch/home" "$scratch/bin" "$scratch"/{alpha,beta,gamma,delta} "$scratch/delta/opt"
mkdir -m 700 "$GNUPGHOME"
ln -s "$checkmedium" "$scratch/bin/checkmedium"
vendor='<release@vendor.example.invalid>'
gpg --batch --quiet --passphrase '' --quick-generate-key "Vendor $vendor" ed25519 sign never 2>/dev/null &&
  gpg --batch --quiet --output "$scratch/vendor.gpg" --export "$vendor" ||
  { echo "gpg could not make a key"; exit 1; }
medium() {  # MANIFEST STAGING OUTPUT_DIR [OPTION]...
  local manifest=$1 staging=$2 output=$3
  shift 3
  "$mkmedium" --installer="$installer" "$@" "$manifest" "$staging" "$output" >/dev/null 2>&1 ||
    { echo "mkmedium failed"; exit 1; }
}
sample() { medium "$source_dir/sample/sample.manifest" "$source_dir/sample/staging" "$@"; }
sample "$scratch/alpha/medium"
sample "$scratch/delta/medium"
sample "$scratch/controller-medium" --sign="$vendor"

# gamma's product: a tool, and links that lead out of the install
# directory, one of them to a path this host does not have.
mkdir -p "$scratch/linked/app/bin" "$scratch/linked/app/lib"
echo tool >"$scratch/linked/app/bin/tool"
ln -s /usr/share "$scratch/linked/app/share"
ln -s /nonexistent/install-medium-runtime "$scratch/linked/app/lib/current"
cat >"$scratch/linked.manifest" <<'EOF'
title Linked Software, Release 1
module Runtime [all]
  required "Runtime directory" 02: app
  optional "Tool" 02: app/bin/tool
  optional "Links" 02: app/share app/lib/current
EOF
medium "$scratch/linked.manifest" "$scratch/linked" "$scratch/gamma/medium"

cat >"$scratch/inventory.yml" <<EOF
product:
  vars:
    ansible_python_interpreter: $(command -v python3)
  hosts:
    alpha:
      ansible_connection: local
      install_medium_path: $scratch/alpha/medium
      install_medium_dir: $scratch/alpha/opt
      install_medium_packages:
        Base tools: [File viewer]
        Sample data: [Sample maps]
    beta:
      ansible_connection: local
      install_medium_src: $scratch/controller-medium
      install_medium_path: $scratch/beta/medium
      install_medium_dir: $scratch/beta/opt
      install_medium_keyring: $scratch/vendor.gpg
      install_medium_packages:
        Base tools: all
        Documentation: none
    gamma:
      ansible_connection: local
      install_medium_path: $scratch/gamma/medium
      install_medium_dir: $scratch/gamma/opt
    delta:
      ansible_connection: local
      install_medium_path: $scratch/delta/medium
      install_medium_dir: $scratch/delta/opt
      install_medium_answers: answers.txt
EOF

export HOME=$scratch/home PATH=$scratch/bin:$PATH ANSIBLE_NOCOLOR=1 ANSIBLE_FORCE_COLOR=0
export ANSIBLE_ROLES_PATH=$source_dir/contrib/ansible/roles ANSIBLE_LOCAL_TEMP=$scratch/home/tmp
export ANSIBLE_REMOTE_TEMP=$scratch/home/remote-tmp ANSIBLE_HOST_KEY_CHECKING=False
hosts=(alpha beta gamma delta)
failures=0
out=""

playbook() {
  out=$(cd "$source_dir/contrib/ansible" &&
    ansible-playbook -i "$scratch/inventory.yml" playbook.yml "$@" 2>&1)
}

# verdict HOST: changed, ok or failed for the role's installer task,
# "failed early" when an earlier task of the role failed the host.
verdict() {
  awk -v host="$1" '
    /^TASK \[install_medium : The product from the medium/ { on = 1; next }
    /^(TASK|PLAY RECAP)/ { on = 0 }
    on && index($0, "changed: [" host "]") == 1 { print "changed" }
    on && index($0, "ok: [" host "]") == 1 { print "ok" }
    on && index($0, "fatal: [" host "]") == 1 { print "failed" }
    !on && (index($0, "fatal: [" host "]") == 1 || index($0, "failed: [" host "]") == 1) {
      print "failed early" }' <<<"$out"
}

# expect WHAT VERDICT...: the verdicts of the hosts, in the order of
# $hosts ("-" for a host the run leaves out); the recap counts a change
# only where the verdict is changed, a failure only where one is expected.
expect() {
  local what=$1 host got want i=0 wrong=""
  shift
  for host in "${hosts[@]}"; do
    want=${1:--}
    shift
    got=$(verdict "$host")
    [ "$want" = - ] && want=""
    [ "$got" = "$want" ] || wrong+=" $host: ${got:-nothing}, expected ${want:-nothing};"
    [ -z "$want" ] && continue
    case $want in
      changed) grep -Eq "^$host +: ok=[0-9]+ +changed=[1-9][0-9]* .*failed=0" <<<"$out" ;;
      ok) grep -Eq "^$host +: ok=[0-9]+ +changed=0 .*failed=0" <<<"$out" ;;
      failed*) grep -Eq "^$host +: .*failed=1" <<<"$out" ;;
    esac || wrong+=" $host: the recap does not say $want;"
    i=$((i + 1))
  done
  if [ -n "$wrong" ]; then
    failures=$((failures + 1))
    echo "FAIL $what:$wrong"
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

# says HOST TEXT: the host's failure message holds TEXT.
says() { grep -E "^(fatal|failed): \[$1\]" <<<"$out" | grep -Fq -- "$2"; }

alpha_files="./data ./data/maps.dat ./data/maps.idx ./doc ./doc/README ./doc/man ./doc/man/install.1 ./tools ./tools/view "
beta_files="./tools ./tools/edit ./tools/edit.hlp ./tools/view "
gamma_files="./app ./app/bin ./app/bin/tool ./app/lib ./app/lib/current ./app/share "
# installed: each host holds its packages, no more; says which does not.
installed() {
  local host want status=0
  for host in "${hosts[@]}"; do
    want=${host}_files
    [ "$host" = delta ] && want=alpha_files
    [ "$(files "$host")" = "${!want}" ] ||
      { echo "$host holds: $(files "$host")"; echo "expected:   ${!want}"; status=1; }
  done
  return $status
}

playbook --check --diff
expect "check mode before the first load" changed changed changed changed
check "check mode wrote nothing" \
  '[ ! -e "$scratch/alpha/opt" ] && [ ! -e "$scratch/beta/medium" ] && [ ! -e "$scratch/gamma/opt" ] &&
   [ -z "$(files delta)" ]'
check "the diff lists what a load adds" \
  'grep -qx "+ tools/view" <<<"$out" && grep -qx "+ data/maps.idx" <<<"$out" &&
   grep -qx "+ app/lib/current" <<<"$out" && ! grep -qx "+ data/coast.dat" <<<"$out"'

playbook
expect "first load" changed changed changed changed
check "the first load installed each host's packages" installed
check "gamma's links point where the medium says" \
  '[ "$(readlink "$scratch/gamma/opt/app/lib/current")" = /nonexistent/install-medium-runtime ]'

before=$(stat -c '%i %Z' "$scratch/alpha/opt/tools/view" "$scratch/gamma/opt/app/bin/tool")
playbook
expect "second load" ok ok ok ok
check "a second load leaves the files alone" \
  '[ "$(stat -c "%i %Z" "$scratch/alpha/opt/tools/view" "$scratch/gamma/opt/app/bin/tool")" = "$before" ]'

# delta's recorded answers choose packages that only their run knows: check
# mode can say no more than that a run would be needed.
playbook --check --diff
expect "check mode on installed hosts" ok ok ok changed
check "the diff lists nothing to do" '! grep -Eq "^[-+~] [a-z]" <<<"$out"'

# alpha's viewer differs from the medium's, beta has lost it, gamma a link.
echo changed >"$scratch/alpha/opt/tools/view"
rm "$scratch/beta/opt/tools/view" "$scratch/gamma/opt/app/lib/current"
playbook --check --diff
expect "check mode on damaged hosts" changed changed changed changed
check "the diff says what is replaced and what added" \
  'grep -Eq "^~ tools/view \(.*content" <<<"$out" && grep -qx "+ tools/view" <<<"$out" &&
   grep -qx "+ app/lib/current" <<<"$out"'
playbook --diff
expect "damaged hosts repaired" changed changed changed ok
check "the damaged hosts have their packages back" \
  'installed && cmp -s "$scratch/alpha/opt/tools/view" "$source_dir/sample/staging/tools/view"'
playbook
expect "repaired hosts stay as they are" ok ok ok ok

# What fails a host, in check mode as in a run, and leaves it as it was.
for check_mode in "" --check; do
  what=${check_mode:-a run}
  playbook $check_mode --limit alpha,gamma -e install_medium_path="$scratch/nowhere"
  expect "no medium ($what)" failed - failed -
  check "the failure says there is no medium ($what)" 'says alpha "no medium at $scratch/nowhere"'

  # alpha's and delta's media are not signed; beta's is.
  playbook $check_mode -e install_medium_keyring="$scratch/vendor.gpg"
  expect "an unsigned medium where a key is trusted ($what)" failed ok failed failed
  check "the failure is checkmedium's reason ($what)" 'says alpha "checkmedium: " && says alpha ".sig"'

  playbook $check_mode --limit alpha,beta,gamma -e install_medium_dir="$scratch/fresh" \
    -e '{"install_medium_packages": {"Base tools": ["File viewer", "No such tool"]}}'
  expect "an unknown title ($what)" failed failed failed -
  check "the failure names the title ($what)" 'says alpha "No such tool" && says beta "No such tool"'
  check "a failed load makes no install directory ($what)" '[ ! -e "$scratch/fresh" ]'

  playbook $check_mode --limit alpha -e install_medium_dir=relative/opt
  expect "a relative install directory ($what)" "failed early" - - -
  check "the failure says the install directory must be absolute ($what)" \
    'says alpha "install_medium_dir must be an absolute path, not '"'relative/opt'"'"'

  playbook $check_mode --limit alpha -e install_medium_answers=answers.txt
  expect "packages and answers at once ($what)" "failed early" - - -
  check "the failure says both are set ($what)" \
    'says alpha "install_medium_packages and install_medium_answers are both set"'
done
check "no failure changed a host" installed

# The installer's own failure, after checkmedium found the medium sound.
playbook --limit alpha -e install_medium_dir="$scratch/no/such/parent/opt"
expect "an install directory whose parent is missing" failed - - -
check "the failure is the installer's reason, not its last words" \
  'says alpha "install -load: " && ! says alpha "Exiting..." && ! says alpha "status 1"'
check "nothing was made" '[ ! -e "$scratch/no" ]'
playbook --check --limit alpha -e install_medium_dir="$scratch/no/such/parent/opt"
expect "an install directory whose parent is missing (check mode)" failed - - -
check "check mode says the parent is missing" 'says alpha "nor its parent $scratch/no/such/parent"'

playbook --tags install_medium_verify
expect "verify, all there" ok ok ok ok
rm "$scratch/alpha/opt/data/maps.dat"
playbook --check --tags install_medium_verify
expect "verify with a file deleted on alpha (check mode)" failed ok ok ok
playbook -e install_medium_mode=verify
expect "verify with a file deleted on alpha" failed ok ok ok
check "the failure names the package and its state" \
  'says alpha "Sample data/Sample maps is partial (1 absent, 0 different)"'
check "verify changed nothing" '[ ! -e "$scratch/alpha/opt/data/maps.dat" ]'
playbook
expect "a load puts the deleted file back" changed ok ok ok

# The guide's ad-hoc commands, as written, with this inventory: read-only,
# every host answers, none reports a change.
adhoc=$(sed -n '/^## Scripting and many machines/,/^## [^S]/p' "$guide" | grep '^ansible product -i inventory.yml ')
check "the guide shows ad-hoc commands" '[ -n "$adhoc" ]'
while IFS= read -r command; do
  out=$(cd "$source_dir/contrib/ansible" &&
    eval "${command/-i inventory.yml /-i $scratch/inventory.yml }" 2>&1)
  for host in alpha beta gamma; do
    check "$command: $host answers SUCCESS" 'grep -Eq "^$host \| SUCCESS" <<<"$out"'
  done
  check "$command: nothing CHANGED" '! grep -q "| CHANGED" <<<"$out"'
done <<<"$adhoc"

playbook --check --diff -e install_medium_mode=remove
expect "check mode before a removal" changed changed changed changed
check "the diff lists what a removal deletes" \
  'grep -qx -- "- tools/view" <<<"$out" && grep -qx -- "- app/lib/current" <<<"$out" &&
   ! grep -qx -- "- doc/README" <<<"$out" && installed'
playbook --tags install_medium_remove
expect "remove" changed changed changed changed
check "removal leaves the required software" \
  '[ "$(files alpha)" = "./data ./doc ./doc/README ./doc/man ./tools " ] &&
   [ "$(files beta)" = "./tools " ] && [ "$(files gamma)" = "./app ./app/bin ./app/lib " ]'
rm -r "$scratch/beta/opt"
playbook --tags install_medium_remove
expect "remove again, beta's install directory gone" ok ok ok ok
playbook --check --tags install_medium_remove
expect "remove again in check mode" ok ok ok ok

[ "$failures" -eq 0 ] &&
  echo "ansible rollout: first load, second load, damaged hosts, failures, verify, remove and check mode"
[ "$failures" -eq 0 ]
