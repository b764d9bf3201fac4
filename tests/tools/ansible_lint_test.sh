#!/usr/bin/env bash
# The Ansible collection of contrib/ansible as a reader of it meets it:
# ansible-lint passes on the collection, its role and the example playbook
# (production profile), resolving the module by its fully qualified name,
# and ansible-doc shows the role and its module, whose DOCUMENTATION describes
# every option the module takes, with the same type, default and choices,
# and parses with its EXAMPLES and RETURN.
#
#   bash tests/tools/ansible_lint_test.sh SOURCE_DIR
# Exit status 77 (skipped) without ansible-lint.
set -uo pipefail
source_dir=$(realpath "$1")
ansible_dir=$source_dir/contrib/ansible
command -v ansible-lint >/dev/null ||
  { echo "skipped: ansible-lint is not installed (Debian package ansible-lint)"; exit 77; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch ANSIBLE_NOCOLOR=1 NO_COLOR=1 ANSIBLE_LOCAL_TEMP=$scratch/tmp
# The collection where Ansible looks for it, as the source tree holds it.
# (ansible-lint takes the parent of the first collections path as its own,
# so the path names the ansible_collections directory itself, which
# Ansible accepts as well.)
mkdir -p "$scratch/collections/ansible_collections/plx"
ln -s "$ansible_dir" "$scratch/collections/ansible_collections/plx/install_medium"
export ANSIBLE_COLLECTIONS_PATH=$scratch/collections/ansible_collections
fqcn=plx.install_medium.install_medium
failures=0

fail() {
  failures=$((failures + 1))
  echo "FAIL $1"
  [ -n "${2:-}" ] && echo "$2"
}

out=$(cd "$ansible_dir" && ansible-lint --offline --nocolor --profile production 2>&1)
{ [ $? -eq 0 ] && ! grep -q 'Unable to resolve' <<<"$out"; } ||
  fail "ansible-lint on contrib/ansible" "$out"

out=$(ansible-doc "$fqcn" 2>&1)
{ [ $? -eq 0 ] && grep -q '^> PLX.INSTALL_MEDIUM.INSTALL_MEDIUM' <<<"$out" &&
  grep -q '^EXAMPLES:' <<<"$out" && grep -q '^RETURN VALUES:' <<<"$out"; } ||
  fail "ansible-doc shows the module" "$out"
out=$(ansible-doc -t role "$fqcn" 2>&1)
{ [ $? -eq 0 ] && grep -q '^ENTRY POINT: main' <<<"$out"; } || fail "ansible-doc shows the role" "$out"

# The module's arguments, taken from the module itself, against its
# DOCUMENTATION; the role's meta/argument_specs.yml against its defaults.
# The Python that Ansible runs on, which has its modules.
python=$(sed -n "1s/^#! *//p" "$(command -v ansible-doc)")
out=$("${python:-python3}" - "$ansible_dir" <<'PY' 2>&1
import importlib.machinery, sys, types, yaml
collection = sys.argv[1]
role = collection + "/roles/install_medium"
loader = importlib.machinery.SourceFileLoader(
    "install_medium", collection + "/plugins/modules/install_medium.py")
module = types.ModuleType(loader.name)
loader.exec_module(module)

class Captured(Exception):
    pass

def capture(argument_spec, **_):
    raise Captured(argument_spec)

module.AnsibleModule = capture
try:
    module.main()
except Captured as captured:
    argument_spec = captured.args[0]
documentation = yaml.safe_load(module.DOCUMENTATION)
yaml.safe_load(module.EXAMPLES)
yaml.safe_load(module.RETURN)
problems = []

def compare(accepted, documented, where):
    for name in sorted(set(accepted) | set(documented)):
        if name not in documented:
            problems.append("%s%s: not documented" % (where, name))
            continue
        if name not in accepted:
            problems.append("%s%s: documented, not taken" % (where, name))
            continue
        code, doc = accepted[name], documented[name]
        if not doc.get("description"):
            problems.append("%s%s: no description" % (where, name))
        for key, fallback in (("type", "str"), ("default", None), ("choices", None),
                              ("required", False), ("elements", None)):
            if code.get(key, fallback) != doc.get(key, fallback):
                problems.append("%s%s: %s %r in the code, %r documented"
                                % (where, name, key, code.get(key, fallback), doc.get(key, fallback)))
        compare(code.get("options") or {}, doc.get("suboptions") or {}, where + name + ".")

compare(argument_spec, documentation["options"], "")
arguments = yaml.safe_load(open(role + "/meta/argument_specs.yml"))["argument_specs"]["main"]["options"]
defaults = yaml.safe_load(open(role + "/defaults/main.yml"))
for name in sorted(set(arguments) | set(defaults)):
    if name not in arguments or name not in defaults:
        problems.append("role variable %s: in only one of argument_specs and defaults" % name)
    elif arguments[name].get("default") != defaults[name] or not arguments[name].get("description"):
        problems.append("role variable %s: default or description differs" % name)
print("\n".join(problems))
sys.exit(1 if problems else 0)
PY
) || fail "the documentation describes what the module and the role take" "$out"

[ "$failures" -eq 0 ] && echo "ansible lint: the role and playbook pass ansible-lint; ansible-doc shows the role and the module"
[ "$failures" -eq 0 ]
