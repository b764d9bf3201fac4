#!/usr/bin/env bash
# The collection of contrib/ansible as its users get it: ansible-galaxy
# builds it, its tarball installs, ansible-doc shows the module and the role
# by their fully qualified names, the installed module runs, and the offline
# ansible-test sanity tests pass on it (shebang, future-import and
# metaclass boilerplate).
#
#   bash tests/tools/ansible_collection_test.sh SOURCE_DIR
# Exit status 77 (skipped) without ansible-galaxy or ansible-test.
set -uo pipefail
source_dir=$(realpath "$1")
for tool in ansible-galaxy ansible-test ansible-doc ansible; do
  command -v "$tool" >/dev/null ||
    { echo "skipped: $tool is not installed (Debian package ansible-core)"; exit 77; }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch ANSIBLE_NOCOLOR=1 NO_COLOR=1 ANSIBLE_LOCAL_TEMP=$scratch/tmp
export ANSIBLE_COLLECTIONS_PATH=$scratch/collections
fqcn=plx.install_medium.install_medium
failures=0

fail() {
  failures=$((failures + 1))
  echo "FAIL $1"
  [ -n "${2:-}" ] && echo "$2"
}

version=$(sed -n 's/^version: *//p' "$source_dir/contrib/ansible/galaxy.yml")
tarball=$scratch/plx-install_medium-$version.tar.gz
out=$(cd "$scratch" && ansible-galaxy collection build "$source_dir/contrib/ansible" 2>&1)
[ $? -eq 0 ] && [ -f "$tarball" ] || { fail "ansible-galaxy collection build" "$out"; exit 1; }
listing=$(tar -tzf "$tarball")
for file in galaxy.yml MANIFEST.json plugins/modules/install_medium.py \
            roles/install_medium/tasks/main.yml roles/install_medium/meta/argument_specs.yml; do
  [ "$file" = galaxy.yml ] && continue   # ansible-galaxy writes MANIFEST.json in its place
  grep -qx "$file" <<<"$listing" || fail "the tarball holds $file" "$listing"
done

out=$(ansible-galaxy collection install -p "$ANSIBLE_COLLECTIONS_PATH" "$tarball" 2>&1) ||
  { fail "ansible-galaxy collection install" "$out"; exit 1; }
installed=$ANSIBLE_COLLECTIONS_PATH/ansible_collections/plx/install_medium
out=$(ansible-galaxy collection list plx.install_medium 2>&1)
grep -q "^plx.install_medium *$version" <<<"$out" || fail "ansible-galaxy lists the collection" "$out"

out=$(ansible-doc "$fqcn" 2>&1)
{ [ $? -eq 0 ] && grep -q "^> PLX.INSTALL_MEDIUM.INSTALL_MEDIUM" <<<"$out" &&
  grep -q "^ATTRIBUTES:" <<<"$out" && grep -q "check_mode" <<<"$out"; } ||
  fail "ansible-doc $fqcn shows the module with its attributes" "$out"
out=$(ansible-doc -t role "$fqcn" 2>&1)
{ [ $? -eq 0 ] && grep -q '^ENTRY POINT: main' <<<"$out"; } ||
  fail "ansible-doc -t role $fqcn shows the role" "$out"

# The installed module, run on this machine against a medium that is not
# there: Ansible finds it by its name and it answers as it should.
out=$(ansible localhost -c local -i localhost, -m "$fqcn" \
  -a "medium=$scratch/no-medium install_dir=$scratch/opt" 2>&1)
grep -q "no medium at $scratch/no-medium" <<<"$out" ||
  fail "the installed module runs and fails on a missing medium" "$out"

out=$(cd "$installed" && ansible-test sanity --python "$(python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')" \
  --test shebang --test future-import-boilerplate --test metaclass-boilerplate 2>&1) ||
  fail "ansible-test sanity (shebang, future-import and metaclass boilerplate)" "$out"

[ "$failures" -eq 0 ] && echo "ansible collection: built, installed, documented by its names, run and sanity-tested"
[ "$failures" -eq 0 ]
