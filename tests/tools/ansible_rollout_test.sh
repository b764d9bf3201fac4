#!/usr/bin/env bash
# The Ansible collection of contrib/ansible, built and installed from its
# tarball, run as an administrator runs it: its
# example playbook against four hosts on this machine (local connection,
# the hosts in parallel, modules piped to Python), each with its own
# medium, install directory and packages, from an inventory in the
# example's form:
#   alpha  the sample medium, already on the host; the file viewer, the
#          sample maps and the documentation's default;
#   beta   the sample medium signed by a throwaway vendor key that beta
#          trusts, copied from the controller; all of Base tools, nothing
#          of Documentation (not even its required software);
#   gamma  another product, whose links point outside it; every module's
#          default;
#   delta  the sample medium, driven with the example's recorded answers,
#          into an install directory that the role makes for them.
# What fails a host is tried on hosts of a second inventory, one way of
# failing each, all in one run (and one in check mode): no medium, an
# unsigned medium and one signed by a key nobody trusts (a medium with
# warnings), an unknown title, a relative path, packages and answers at
# once, an install directory whose parent is missing.
# Then a state per package, present or absent, on one host.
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
mkdir -p "$scratch/home" "$scratch/bin" "$scratch"/{alpha,beta,gamma,delta,untrusted}
mkdir -m 700 "$GNUPGHOME"
ln -s "$checkmedium" "$scratch/bin/checkmedium"
# The vendor's key, which beta trusts, and a stranger's, which nobody does.
vendor='<release@vendor.example.invalid>' stranger='<release@stranger.example.invalid>'
for who in "Vendor $vendor" "Stranger $stranger"; do
  gpg --batch --quiet --passphrase '' --quick-generate-key "$who" ed25519 sign never 2>/dev/null ||
    { echo "gpg could not make a key"; exit 1; }
done
gpg --batch --quiet --output "$scratch/vendor.gpg" --export "$vendor" ||
  { echo "gpg could not export a key"; exit 1; }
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
# directory, one of them to a path this host does not have; checkmedium
# warns of both. The same product signed by the stranger fails a host.
mkdir -p "$scratch/linked/app/bin" "$scratch/linked/app/lib"
echo tool >"$scratch/linked/app/bin/tool"
ln -s /usr/share "$scratch/linked/app/share"
ln -s /nonexistent/install-medium-runtime "$scratch/linked/app/lib/current"
cat >"$scratch/linked.manifest" <<'MANIFEST'
title Linked Software, Release 1
module Runtime [all]
  required "Runtime directory" 02: app
  optional "Tool" 02: app/bin/tool
  optional "Links" 02: app/share app/lib/current
MANIFEST
medium "$scratch/linked.manifest" "$scratch/linked" "$scratch/gamma/medium"
medium "$scratch/linked.manifest" "$scratch/linked" "$scratch/untrusted/medium" \
  --sign="$stranger"

cat >"$scratch/inventory.yml" <<INVENTORY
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
INVENTORY

# The hosts that fail, one way each, at alpha's (or gamma's) medium and
# install directory unless they say otherwise: a failure leaves those as
# they were.
cat >"$scratch/failing.yml" <<INVENTORY
product:
  vars:
    ansible_python_interpreter: $(command -v python3)
    ansible_connection: local
    install_medium_path: $scratch/alpha/medium
    install_medium_dir: $scratch/alpha/opt
    install_medium_packages:
      Base tools: [File viewer]
      Sample data: [Sample maps]
  hosts:
    no_medium:
      install_medium_path: $scratch/nowhere
    unsigned:
      install_medium_keyring: $scratch/vendor.gpg
    untrusted:
      install_medium_path: $scratch/untrusted/medium
      install_medium_dir: $scratch/gamma/opt
      install_medium_keyring: $scratch/vendor.gpg
      install_medium_packages: {}
    unknown_title:
      install_medium_dir: $scratch/fresh
      install_medium_packages:
        Base tools: [File viewer, No such tool]
    unknown_title_signed:
      install_medium_path: $scratch/beta/medium
      install_medium_dir: $scratch/fresh
      install_medium_keyring: $scratch/vendor.gpg
      install_medium_packages:
        Base tools: [File viewer, No such tool]
    relative_dir:
      install_medium_dir: relative/opt
    answers_too:
      install_medium_answers: answers.txt
    no_parent:
      install_medium_dir: $scratch/no/such/parent/opt
INVENTORY

export HOME=$scratch/home PATH=$scratch/bin:$PATH ANSIBLE_NOCOLOR=1 ANSIBLE_FORCE_COLOR=0
export ANSIBLE_LOCAL_TEMP=$scratch/home/tmp
export ANSIBLE_REMOTE_TEMP=$scratch/home/remote-tmp ANSIBLE_HOST_KEY_CHECKING=False
# Every host at once, each module piped to its Python.
export ANSIBLE_FORKS=10 ANSIBLE_PIPELINING=True
failures=0
out=""

# The collection as administrators get it: built into its tarball and
# installed from it.
export ANSIBLE_COLLECTIONS_PATH=$scratch/collections
out=$(cd "$scratch" && ansible-galaxy collection build "$source_dir/contrib/ansible" &&
  ansible-galaxy collection install -p "$ANSIBLE_COLLECTIONS_PATH" "$scratch"/plx-install_medium-*.tar.gz 2>&1) ||
  { echo "FAIL the collection builds and installs"; echo "$out"; exit 1; }

# playbook [-i INVENTORY] OPTION...: the example playbook, against the
# hosts of inventory.yml unless told.
playbook() {
  local inventory=$scratch/inventory.yml
  if [ "${1:-}" = -i ]; then
    inventory=$2
    shift 2
  fi
  out=$(cd "$source_dir/contrib/ansible" &&
    ansible-playbook -i "$inventory" playbook.yml "$@" 2>&1)
}

# verdict HOST: changed, ok or failed for the role's installer task,
# "failed early" when an earlier task of the role failed the host.
verdict() {
  awk -v host="$1" '
    /^TASK \[(plx\.install_medium\.)?install_medium : The product from the medium/ { on = 1; next }
    /^(TASK|PLAY RECAP)/ { on = 0 }
    on && index($0, "changed: [" host "]") == 1 { print "changed" }
    on && index($0, "ok: [" host "]") == 1 { print "ok" }
    on && index($0, "fatal: [" host "]") == 1 { print "failed" }
    !on && (index($0, "fatal: [" host "]") == 1 || index($0, "failed: [" host "]") == 1) {
      print "failed early" }' <<<"$out"
}

# expect WHAT HOST=VERDICT...: the verdict of each host of the run; the
# recap counts a change only where the verdict is changed, a failure only
# where one is expected.
expect() {
  local what=$1 pair host want got wrong=""
  shift
  for pair in "$@"; do
    host=${pair%%=*} want=${pair#*=}
    got=$(verdict "$host")
    [ "$got" = "$want" ] || wrong+=" $host: ${got:-nothing}, expected $want;"
    case $want in
      changed) grep -Eq "^$host +: ok=[0-9]+ +changed=[1-9][0-9]* .*failed=0" <<<"$out" ;;
      ok) grep -Eq "^$host +: ok=[0-9]+ +changed=0 .*failed=0" <<<"$out" ;;
      failed*) grep -Eq "^$host +: .*failed=1" <<<"$out" ;;
    esac || wrong+=" $host: the recap does not say $want;"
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

# says HOST TEXT: the host's failure holds TEXT.
says() { grep -E "^(fatal|failed): \[$1\]" <<<"$out" | grep -Fq -- "$2"; }
# message HOST: the message of the host's failure alone, without the rest
# of the result (such as checkmedium's whole error stream).
message() { grep -E "^(fatal|failed): \[$1\]" <<<"$out" | grep -o '"msg": "[^"]*"'; }

# diff_of HOST: the lines of the --diff of HOST's install directory, one
# line each, sorted.
diff_of() {
  awk -v head="--- $scratch/$1/opt (before)" '
    $0 == head { on = 1; next }
    on && /^[-+~] / { print; next }
    on && !/^\+\+\+ / { on = 0 }' <<<"$out" | sort | tr '\n' ' '
}

alpha_files="./data ./data/maps.dat ./data/maps.idx ./doc ./doc/README ./doc/man ./doc/man/install.1 ./tools ./tools/view "
beta_files="./tools ./tools/edit ./tools/edit.hlp ./tools/view "
gamma_files="./app ./app/bin ./app/bin/tool ./app/lib ./app/lib/current ./app/share "
# installed: each host holds its packages, no more; says which does not.
installed() {
  local host want status=0
  for host in alpha beta gamma delta; do
    want=${host}_files
    [ "$host" = delta ] && want=alpha_files
    [ "$(files "$host")" = "${!want}" ] ||
      { echo "$host holds: $(files "$host")"; echo "expected:   ${!want}"; status=1; }
  done
  return $status
}

playbook --check --diff
expect "check mode before the first load" alpha=changed beta=changed gamma=changed delta=changed
check "check mode wrote nothing" \
  '[ ! -e "$scratch/alpha/opt" ] && [ ! -e "$scratch/beta/medium" ] && [ ! -e "$scratch/gamma/opt" ] &&
   [ ! -e "$scratch/delta/opt" ]'
check "the diff lists what a load adds" \
  'grep -qx "+ tools/view" <<<"$out" && grep -qx "+ data/maps.idx" <<<"$out" &&
   grep -qx "+ app/lib/current" <<<"$out" && ! grep -qx "+ data/coast.dat" <<<"$out"'

playbook
expect "first load" alpha=changed beta=changed gamma=changed delta=changed
check "the first load installed each host's packages" installed
check "gamma's links point where the medium says" \
  '[ "$(readlink "$scratch/gamma/opt/app/lib/current")" = /nonexistent/install-medium-runtime ]'

before=$(stat -c '%i %Z' "$scratch/alpha/opt/tools/view" "$scratch/gamma/opt/app/bin/tool")
playbook -v
expect "second load, beta's medium copied again" alpha=ok beta=ok gamma=ok delta=ok
check "a result is small without -vvv" \
  '! grep -Eq "\"(packages|added|stdout)\": [[\"]" <<<"$out" && [ "$(wc -c <<<"$out")" -lt 20000 ]'
check "a second load leaves the files alone" \
  '[ "$(stat -c "%i %Z" "$scratch/alpha/opt/tools/view" "$scratch/gamma/opt/app/bin/tool")" = "$before" ]'

# From here on beta's medium stays where the first load copied it
# (--skip-tags install_medium_copy). alpha's viewer differs from the
# medium's, gamma has lost a link, beta is as loaded. delta's recorded
# answers choose packages that only their run knows: check mode can say no
# more than that a run would be needed.
echo changed >"$scratch/alpha/opt/tools/view"
rm "$scratch/gamma/opt/app/lib/current"
playbook --check --diff --skip-tags install_medium_copy
expect "check mode on damaged and installed hosts" \
  alpha=changed beta=ok gamma=changed delta=changed
check "the diff says what is replaced and what added" \
  'grep -Eq "^~ tools/view \(.*content" <<<"$out" && [ "$(diff_of gamma)" = "+ app/lib/current " ]'
check "the diff of an installed host lists nothing to do" '[ -z "$(diff_of beta)" ]'
rm "$scratch/beta/opt/tools/view"
playbook --diff --skip-tags install_medium_copy
expect "damaged hosts repaired" alpha=changed beta=changed gamma=changed delta=ok
check "the damaged hosts have their packages back" \
  'installed && cmp -s "$scratch/alpha/opt/tools/view" "$source_dir/sample/staging/tools/view"'

# What fails a host, in check mode as in a run, and leaves it as it was.
for check_mode in "" --check; do
  what=${check_mode:-a run}
  playbook -i "$scratch/failing.yml" $check_mode
  expect "failures ($what)" no_medium=failed unsigned=failed untrusted=failed \
    unknown_title=failed unknown_title_signed=failed "relative_dir=failed early" \
    "answers_too=failed early" no_parent=failed
  check "the failure says there is no medium ($what)" \
    'says no_medium "no medium at $scratch/nowhere"'
  check "an unsigned medium where a key is trusted: checkmedium's reason ($what)" \
    'says unsigned "checkmedium: " && says unsigned ".sig"'
  # checkmedium's whole error stream, warnings and all, only with -vvv.
  check "a medium with warnings signed by a key nobody trusts: the signature, no warning ($what)" \
    '[ "$(message untrusted | grep -c "checkmedium: $scratch/untrusted/medium/00.sig: signed by key")" = 1 ] &&
     ! says untrusted "warning" && ! says untrusted "leads out"'
  check "the failure names the title ($what)" \
    'says unknown_title "No such tool" && says unknown_title_signed "No such tool"'
  check "the failure says the install directory must be absolute ($what)" \
    'says relative_dir "install_medium_dir must be an absolute path, not '"'relative/opt'"'"'
  check "the failure says both are set ($what)" \
    'says answers_too "install_medium_packages and install_medium_answers are both set"'
  if [ -z "$check_mode" ]; then
    check "the installer's own failure: its reason, not its last words" \
      'says no_parent "install -load: " && ! says no_parent "Exiting..." &&
       ! says no_parent "status 1"'
  else
    check "check mode says the parent is missing" \
      'says no_parent "nor its parent $scratch/no/such/parent"'
  fi
  check "a failed load makes no install directory ($what)" \
    '[ ! -e "$scratch/fresh" ] && [ ! -e "$scratch/no" ]'
done
check "no failure changed a host" installed

rm "$scratch/alpha/opt/data/maps.dat"
playbook --check --tags install_medium_verify --skip-tags install_medium_copy
expect "verify with a file deleted on alpha (check mode)" alpha=failed beta=ok gamma=ok delta=ok
playbook -e install_medium_mode=verify --skip-tags install_medium_copy
expect "verify with a file deleted on alpha" alpha=failed beta=ok gamma=ok delta=ok
check "the failure names the package and its state" \
  'says alpha "Sample data/Sample maps is partial (1 absent, 0 different)"'
check "verify changed nothing" '[ ! -e "$scratch/alpha/opt/data/maps.dat" ]'
playbook --skip-tags install_medium_copy
expect "a load puts the deleted file back, repaired hosts stay as they are" \
  alpha=changed beta=ok gamma=ok delta=ok
check "every host holds its packages again" installed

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

# A removal takes only what the packages name: alpha's Documentation and
# all of gamma's product, which they do not name, stay, whatever their
# modules' defaults.
playbook --check --diff --skip-tags install_medium_copy -e install_medium_mode=remove
expect "check mode before a removal" alpha=changed beta=changed gamma=ok delta=changed
check "the diff lists what a removal deletes, no more" \
  '[ "$(diff_of alpha)" = "- data/maps.dat - data/maps.idx - tools/view " ] &&
   [ "$(diff_of beta)" = "- tools/edit - tools/edit.hlp - tools/view " ] &&
   [ -z "$(diff_of gamma)" ] && installed'
playbook --tags install_medium_remove --skip-tags install_medium_copy
expect "remove" alpha=changed beta=changed gamma=ok delta=changed
check "a removal takes what is named and leaves the rest" \
  '[ "$(files alpha)" = "./data ./doc ./doc/README ./doc/man ./doc/man/install.1 ./tools " ] &&
   [ "$(files beta)" = "./tools " ] && [ "$(files gamma)" = "$gamma_files" ]'
rm -r "$scratch/beta/opt"
playbook --tags install_medium_remove --skip-tags install_medium_copy
expect "remove again, beta's install directory gone" alpha=ok beta=ok gamma=ok delta=ok
playbook --check --tags install_medium_remove --skip-tags install_medium_copy -vvv
expect "remove again in check mode" alpha=ok beta=ok gamma=ok delta=ok
check "-vvv shows the details" 'grep -q "\"packages\": \[" <<<"$out"'

# A state per package on alpha: the file viewer present, the manual pages
# absent; one run loads the one and removes the other, check mode and the
# diff show both, and the next run, and a verification, find it so.
states='{"install_medium_packages": {"Base tools": ["File viewer"], "Documentation": "none"},
         "install_medium_absent": {"Documentation": ["Manual pages"]}}'
playbook --check --diff --limit alpha --skip-tags install_medium_copy -e "$states"
expect "present and absent packages in check mode" alpha=changed
check "the diff shows what is loaded and what is removed" \
  'grep -qx "+ tools/view" <<<"$out" && grep -qx -- "- doc/man/install.1" <<<"$out" &&
   [ "$(diff_of alpha | wc -w)" = 4 ]'
playbook --limit alpha --skip-tags install_medium_copy -e "$states"
expect "present and absent packages" alpha=changed
check "alpha holds the present packages, not the absent ones" \
  '[ "$(files alpha)" = "./data ./doc ./doc/README ./doc/man ./tools ./tools/view " ]'
playbook --limit alpha --skip-tags install_medium_copy -e "$states"
expect "present and absent packages again" alpha=ok
playbook --limit alpha --skip-tags install_medium_copy -e "$states" --tags install_medium_verify
expect "present and absent packages verified" alpha=ok

[ "$failures" -eq 0 ] &&
  echo "ansible rollout: first load, second load, damaged hosts, failures, verify, remove, states per package and check mode"
[ "$failures" -eq 0 ]
