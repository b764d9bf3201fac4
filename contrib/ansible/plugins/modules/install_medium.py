#!/usr/bin/python
# Copyright: the install maintainers
# Apache License 2.0 (see https://www.apache.org/licenses/LICENSE-2.0)
# Loads, verifies or removes a product from an installation medium on a
# managed host, and tells Ansible what it did.
#
# What the host holds is read from "checkmedium --state", one JSON object
# with the state of every package of the medium; the work is done by the
# medium's installer in its unattended form ("install -load --medium ...
# --install-dir ... --selection FILE"). The packages to take are written as
# that form's selection file: one "MODULE TITLE<TAB>CHOICE" line each.

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

import json
import os
import re
import shutil
import subprocess

from ansible.module_utils.basic import AnsibleModule

DOCUMENTATION = r"""
---
module: install_medium
short_description: Load, verify or remove a product with its medium's installer
version_added: "1.0.0"
description:
  - Runs the medium's installer unattended (C(install -load), C(-verify) or
    C(-remove) with C(--medium), C(--install-dir) and C(--selection)) on the
    host, choosing packages by their titles.
  - What the host already holds is read from C(checkmedium --state), never
    from the installer's dialogue. A load is left out (C(ok)) when every
    selected package is installed as the medium has it; a removal when no
    selected optional package has a path in the install directory.
  - Check mode and diff mode say what would be added, replaced or removed,
    path by path; a medium that cannot be read, one that the trusted keys
    refuse, or a title the medium does not have fails the host in check mode
    too.
  - Media whose installer has no unattended form can still be driven with
    recorded answers (I(answers)); the selection is then the answers' own,
    which the module cannot know beforehand (see I(answers)).
options:
  mode:
    description:
      - C(load) loads the selected packages (and the required software),
        C(verify) fails when a selected package is not installed as the
        medium has it, C(remove) removes the selected optional packages.
    type: str
    choices: [load, verify, remove]
    default: load
  medium:
    description:
      - The medium's directory on the host, an absolute path; the directory that
        holds the table of contents, or one above a single product
        directory.
    type: path
    required: true
  install_dir:
    description:
      - The install directory on the host (absolute). A load makes it when
        it is missing (its parent must exist) and removes it again when the
        load fails. A missing install directory is C(ok) for a removal and
        fails a verification.
    type: path
    required: true
  packages:
    description:
      - The packages to take, by title, as the table of contents gives them
        (leading and trailing blanks do not count). Each key is a module
        title; its value is a list of package titles of that module, or one
        of the words C(all), C(none) and C(default) (the module's own
        default, as an empty answer at its package question takes). A load
        or a verification takes the default of the modules not named; a
        removal takes only what is named, and nothing of a module not
        named. A module's required packages come with any choice but
        C(none), which takes nothing of the module (a removal never takes
        them).
      - A package whose title is one of those three words is named by it.
      - Cannot be given with I(answers).
    type: dict
    default: {}
  absent:
    description:
      - The packages that must not be on the host, by title, in the form of
        I(packages); a module's value is a list of package titles or C(all)
        (every optional package of the module). With I(packages) this makes
        a state per package, C(present) or C(absent).
      - A load loads the selected packages, then removes those of I(absent)
        that have a path in the install directory; a verification fails
        when one of them has. A removal does not take it (I(packages) names
        what it removes).
      - A package both selected and absent, or required software, fails
        the host before anything happens.
      - Cannot be given with I(answers).
    type: dict
    default: {}
  answers:
    description:
      - Recorded answers, one per line, for an installer without the
        unattended form, fed to its dialogue with C(LANG=C) as they are;
        record them for the mode they are used with, on a host like the
        managed ones (a missing install directory brings the question
        "Would you like to create it?").
      - The selection they make is known only to the installer, so the
        module compares the state before and after the run (C(changed) when
        it differs), a load or removal always runs unless there is nothing
        it could add or remove, and a verification fails when a package
        that is on the host at all is not installed as the medium has it.
      - Cannot be given with a non-empty I(packages).
    type: str
  installer:
    description:
      - The installer to run; by default the medium's own C(install).
    type: path
  checkmedium:
    description:
      - C(checkmedium) on the host, a name looked up on C(PATH) or a path.
    type: str
    default: checkmedium
  keyring:
    description:
      - A keyring file or directory on the host to trust instead of
        I(trusted_dir), given to the installer as C(INSTALL_MEDIUM_KEYRING)
        and to C(checkmedium) as C(--keyring).
    type: path
  trusted_dir:
    description:
      - The directory of trusted keyrings (C(*.gpg)) when I(keyring) is not
        given. When it holds a C(*.gpg) file, C(checkmedium) gets it as
        C(--keyring), so that a medium those keys refuse fails in check mode
        too, and a directory other than the installer's own
        (C(/etc/install-medium/trusted.gpg.d)) is given to the installer as
        C(INSTALL_MEDIUM_KEYRING).
    type: path
    default: /etc/install-medium/trusted.gpg.d
attributes:
  check_mode:
    description: Can run in check mode and return the changed status prediction
      without modifying the target.
    support: full
    details: >-
      A host on recorded answers reports C(changed) when a package the answers
      could take is not installed, since only the installer knows what they take.
  diff_mode:
    description: Will return details on what has changed (or possibly needs changing
      in check mode), when in diff mode.
    support: full
    details: The paths a load adds or replaces and a removal deletes, one per line.
  platform:
    description: Target OS/families that can be operated against.
    support: full
    platforms: posix
notes:
  - Paths are judged by their own status, as C(checkmedium --state) judges
    them; a symbolic link whose target is outside the product, or missing,
    counts as present.
requirements:
  - the medium's installer with its unattended form (C(--medium)), unless
    I(answers) are given
  - C(checkmedium) with C(--state) on the host
author:
  - install maintainers
"""

EXAMPLES = r"""
- name: Load the file viewer and the sample maps
  plx.install_medium.install_medium:
    medium: /mnt/cdrom
    install_dir: /opt/product
    packages:
      Base tools: [File viewer]
      Sample data: [Sample maps]
      Documentation: none

- name: The file viewer present, the text editor and the sample data absent
  plx.install_medium.install_medium:
    medium: /mnt/cdrom
    install_dir: /opt/product
    packages:
      Base tools: [File viewer]
      Sample data: none
    absent:
      Base tools: [Text editor]
      Sample data: all

- name: Fail when one of them is not installed as the medium has it
  plx.install_medium.install_medium:
    mode: verify
    medium: /mnt/cdrom
    install_dir: /opt/product
    packages:
      Base tools: [File viewer]
      Sample data: [Sample maps]

- name: Remove every optional package of Sample data, and nothing else
  plx.install_medium.install_medium:
    mode: remove
    medium: /mnt/cdrom
    install_dir: /opt/product
    packages:
      Sample data: all
"""

RETURN = r"""
msg:
  description: What was done or found, in a sentence.
  returned: always
  type: str
  sample: "loaded: 2 package(s) not installed before (Base tools/File viewer, Sample data/Sample maps)"
selection:
  description: The selection file given to the installer and to C(checkmedium).
  returned: with C(-vvv), when I(packages) is used
  type: str
  sample: "Base tools\tFile viewer\nSample data\tSample maps\n"
packages:
  description:
    - The state of every package of the medium before the run, as
      C(checkmedium --state) gives it; each element has C(module),
      C(module_number), C(package), C(number), C(required), C(default),
      C(selected), C(state) (C(installed), C(absent), C(partial),
      C(different)), C(paths), C(absent) and C(different).
  returned: with C(-vvv), when the medium could be read
  type: list
  elements: dict
added:
  description: Paths a load adds (absent from the install directory).
  returned: with C(-vvv), when the medium could be read
  type: list
  elements: str
replaced:
  description: Paths a load puts back as the medium has them (present, but different).
  returned: with C(-vvv), when the medium could be read
  type: list
  elements: str
removed:
  description: Paths a removal deletes (present paths of the packages removed).
  returned: with C(-vvv), when the medium could be read
  type: list
  elements: str
paths:
  description: How many paths a load adds or replaces, and a removal deletes.
  returned: when the medium could be read
  type: dict
  sample: {"added": 3, "replaced": 1, "removed": 0}
not_installed:
  description: The selected packages that are not installed, as C(MODULE/PACKAGE (STATE)).
  returned: when the medium could be read
  type: list
  elements: str
rc:
  description: The installer's exit status.
  returned: when the installer ran
  type: int
stdout:
  description: What the installer wrote on its standard output.
  returned: with C(-vvv), when the installer ran
  type: str
stderr:
  description: What the installer wrote on its error stream.
  returned: with C(-vvv), when the installer ran
  type: str
checkmedium_stderr:
  description: What C(checkmedium) wrote on its error stream when it failed.
  returned: with C(-vvv), when C(checkmedium) failed
  type: str
"""

# The verbosity (-vvv) from which a result carries its details: the state
# of every package, every path, the programs' output. Without it a result
# stays small however large the medium.
DETAILS_VERBOSITY = 3
# The results that only that verbosity shows.
DETAILS = ("selection", "packages", "added", "replaced", "removed", "stdout", "stderr",
           "checkmedium_stderr")

# Where the installer looks for trusted keyrings unless told otherwise.
TRUSTED_DIR = "/etc/install-medium/trusted.gpg.d"
# Lines an installer or checkmedium prints beside the reason of a failure,
# which say nothing about it.
NOT_A_REASON = (
    "Exiting...",
    "An error has occured during loading.",
    "Remove the packages(s) from disk, fix any",
    "reported errors, and re-run the install procedure.",
)
# At most this many of a failure's lines make its message.
REASON_LINES = 5


def is_warning(line):
    """A warning, never a reason: checkmedium's "WHERE: warning: message" and
    any program's "warning: ..." line."""
    return re.search(r"(^|: )warning: ", line) is not None


def reason(stderr, stdout=""):
    """Why a program failed, in its own words: the lines of its error stream
    that say so (not its warnings, nor the usage text that follows a usage
    error), joined by "; "; else the last meaningful line of its output."""
    lines = []
    for line in stderr.splitlines():
        line = line.strip()
        if line.startswith("Usage: "):
            break
        if line and line not in NOT_A_REASON and not line.startswith("Try '") and \
                not is_warning(line):
            lines.append(line)
    if lines:
        more = len(lines) - REASON_LINES
        return "; ".join(lines[:REASON_LINES]) + (
            "; and %d more line(s) on its error stream" % more if more > 0 else "")
    for line in reversed(stdout.splitlines()):
        line = line.strip()
        if line and line not in NOT_A_REASON and not is_warning(line):
            return line
    return "no message"


def selection_text(packages):
    """The selection file for packages (module title -> list of package
    titles, or all/none/default); raises ValueError naming what is wrong."""
    lines = []
    for module_title, choice in packages.items():
        module_title = str(module_title)
        if isinstance(choice, str):
            choices = [choice]
        elif isinstance(choice, list) and choice:
            choices = choice
        else:
            raise ValueError("packages: %r must be a list of package titles, or all, none or "
                             "default (not %r)" % (module_title, choice))
        for title in [module_title] + choices:
            if not isinstance(title, str) or not title.strip():
                raise ValueError("packages: %r: a title must be a non-empty string (not %r)"
                                 % (module_title, title))
            if any(c in title for c in "\t\n\r"):
                raise ValueError("packages: %r: a title holds no tab or line break" % title)
        if module_title.lstrip().startswith("#"):
            raise ValueError("packages: %r: a module title starting with '#' cannot be written "
                             "in a selection file" % module_title)
        lines += ["%s\t%s\n" % (module_title, title) for title in choices]
    return "".join(lines)


class Run:
    """One finished program."""

    def __init__(self, command, rc, stdout, stderr):
        self.command, self.rc, self.stdout, self.stderr = command, rc, stdout, stderr


def run(command, env, stdin=None):
    result = subprocess.run(command, input=(stdin or "").encode(), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, env=env, check=False)
    return Run(command, result.returncode, result.stdout.decode(errors="replace"),
               result.stderr.decode(errors="replace"))


def label(package):
    return "%s/%s" % (package["module"].strip(), package["package"].strip())


def present_paths(package, everything):
    """The package's paths that are in the install directory: all of its
    paths (its absent list where nothing is installed) less those absent."""
    absent = set(package["absent"])
    return [path for path in everything[package_key(package)] if path not in absent]


def package_key(package):
    return (package["module_number"], package["number"])


def prepared_diff(install_dir, added, replaced, removed):
    lines = ["--- %s (before)" % install_dir, "+++ %s (after)" % install_dir]
    lines += ["+ %s" % path for path in added]
    lines += ["~ %s (%s)" % (path, ", ".join(differs)) for path, differs in replaced]
    lines += ["- %s" % path for path in removed]
    return "\n".join(lines) + "\n"


class Medium:
    def __init__(self, module):
        self.module = module
        p = module.params
        self.mode = p["mode"]
        self.medium = p["medium"]
        self.install_dir = p["install_dir"]
        self.answers = p["answers"]
        self.program = p["installer"] or os.path.join(self.medium, "install")
        self.env = dict(os.environ, LANG="C")
        self.env.pop("INSTALL_MEDIUM_KEYRING", None)
        self.keyrings = []
        if p["keyring"]:
            self.env["INSTALL_MEDIUM_KEYRING"] = p["keyring"]
            self.keyrings = [p["keyring"]]
        elif os.path.isdir(p["trusted_dir"]) and any(
                name.endswith(".gpg") for name in os.listdir(p["trusted_dir"])):
            self.keyrings = [p["trusted_dir"]]
            if os.path.normpath(p["trusted_dir"]) != TRUSTED_DIR:
                self.env["INSTALL_MEDIUM_KEYRING"] = p["trusted_dir"]
        self.selection = None
        self.selection_file = None
        if self.answers is None:
            try:
                self.selection = selection_text(p["packages"])
            except ValueError as error:
                module.fail_json(msg=str(error))
            self.selection_file = os.path.join(module.tmpdir, "selection")
            with open(self.selection_file, "w", encoding="utf-8") as stream:
                stream.write(self.selection)
        self.result = dict(changed=False)
        if self.selection is not None:
            self.result["selection"] = self.selection

    def why(self, done):
        """The reason done gives for its failure; the selection file, a
        temporary file of this module, is called by the option it comes
        from."""
        text = reason(done.stderr, done.stdout)
        if self.selection_file:
            text = re.sub(re.escape(self.selection_file) + r"(:\d+)?(: )?",
                          lambda match: "packages" + (match.group(2) or ""), text)
        return text

    # --- what the host holds -------------------------------------------

    def state(self, install_dir=None):
        """checkmedium --state for install_dir (the install directory by
        default): the packages, in table-of-contents order."""
        program = shutil.which(self.module.params["checkmedium"])
        if program is None:
            self.fail("checkmedium is not on this host (%s): install it beside the installer "
                      "(cmake --install puts it in PREFIX/bin) or name it with "
                      "install_medium_checkmedium" % self.module.params["checkmedium"])
        command = [program, "--state"]
        if self.selection_file:
            command += ["--selection", self.selection_file]
        for keyring in self.keyrings:
            command += ["--keyring", keyring]
        command += [self.medium, "--installed", install_dir or self.install_dir]
        done = run(command, self.env)
        if done.rc != 0:
            why = self.why(done)
            self.fail(why if why.startswith("checkmedium: ") else "checkmedium: " + why,
                      checkmedium_stderr=done.stderr)
        try:
            return json.loads(done.stdout)["packages"]
        except (ValueError, KeyError, TypeError) as error:
            self.fail("checkmedium --state wrote no state (%s): is it older than this role?"
                      % error)
        return None

    def everything(self):
        """Every path of every package: the state of an install directory
        that does not exist lists them all as absent."""
        nowhere = os.path.join(self.module.tmpdir, "nothing-installed")
        return {package_key(p): p["absent"] for p in self.state(nowhere)}

    # --- the installer -------------------------------------------------

    def install(self, mode, selection_file=None, accepted=(0,)):
        selection_file = selection_file or self.selection_file
        if not os.access(self.program, os.X_OK):
            self.fail("no installer at %s" % self.program)
        if self.answers is not None:
            text = self.answers if self.answers.endswith("\n") else self.answers + "\n"
            done = run([self.program, "-" + mode], self.env, stdin=text)
        else:
            done = run([self.program, "-" + mode, "--medium", self.medium, "--install-dir",
                        self.install_dir, "--selection", selection_file], self.env)
        self.result.update(rc=done.rc, stdout=done.stdout, stderr=done.stderr)
        if done.rc not in accepted:
            self.fail("install -%s: %s" % (mode, self.why(done)))
        if done.rc != 0:
            # Ansible takes a result's nonzero rc for a failure.
            del self.result["rc"]
        return done

    # --- results -------------------------------------------------------

    def shown(self):
        """The result as Ansible gets it: the details only at -vvv."""
        if self.module._verbosity >= DETAILS_VERBOSITY:
            return self.result
        return {key: value for key, value in self.result.items() if key not in DETAILS}

    def fail(self, msg, **extra):
        self.result.update(extra)
        self.result.pop("msg", None)
        self.module.fail_json(msg=msg, **self.shown())

    def finish(self, changed, msg, diff=None):
        self.result.update(changed=changed, msg=msg)
        # With recorded answers, what the run takes is not known beforehand:
        # the lists are what it could at most touch, not a diff.
        if diff is not None and self.answers is None and self.module._diff:
            self.result["diff"] = dict(prepared=diff)
        self.module.exit_json(**self.shown())

    def record(self, packages, added=(), replaced=(), removed=(), not_installed=()):
        self.result.update(packages=packages, added=list(added),
                           replaced=[path for path, _ in replaced], removed=list(removed),
                           not_installed=list(not_installed),
                           paths=dict(added=len(added), replaced=len(replaced),
                                      removed=len(removed)))
        return prepared_diff(self.install_dir, added, replaced, removed)

    # --- the packages that must be absent ------------------------------

    def absent_packages(self, packages):
        """The packages absent names, from packages (the state); fails the
        host on an unknown title, required software, or a package that is
        also selected."""
        absent = self.module.params["absent"]
        chosen = []
        for module_title, choice in absent.items():
            module_title = str(module_title).strip()
            of_module = [p for p in packages if p["module"].strip() == module_title]
            if not of_module:
                self.fail("absent: the medium has no module %r (it has: %s)" % (
                    module_title, ", ".join(sorted({p["module"].strip() for p in packages}))))
            if choice == "all":
                chosen += [p for p in of_module if not p["required"]]
                continue
            if not isinstance(choice, list) or not choice:
                self.fail("absent: %r must be a list of package titles, or all (not %r)"
                          % (module_title, choice))
            for title in choice:
                found = [p for p in of_module if p["package"].strip() == str(title).strip()]
                if not found:
                    self.fail("absent: module %r has no package %r (it has: %s)" % (
                        module_title, title, ", ".join(p["package"].strip() for p in of_module)))
                if found[0]["required"]:
                    self.fail("absent: %s is required software, which stays" % label(found[0]))
                chosen += found
        both = [label(p) for p in chosen if p["selected"]]
        if both:
            self.fail("both selected in packages and named in absent: %s" % ", ".join(both))
        return chosen

    def removal_selection(self, chosen, packages, name):
        """The installer's selection file for removing what chosen (module
        title -> choice) names: every other module of the medium says none,
        since a removal, like a load, takes the default of a module its
        selection does not name."""
        path = os.path.join(self.module.tmpdir, name)
        named = {str(title).strip() for title in chosen}
        others = []
        for p in packages:
            if p["module"].strip() not in named and p["module"] not in others:
                others.append(p["module"])
        try:
            text = selection_text(chosen) + selection_text(
                dict((title, "none") for title in others))
        except ValueError as error:
            self.fail(str(error).replace("packages: ", name + ": ", 1))
        with open(path, "w", encoding="utf-8") as stream:
            stream.write(text)
        return path

    # --- the modes -----------------------------------------------------

    def require_medium(self):
        if not os.path.isdir(self.medium):
            self.fail("no medium at %s" % self.medium)

    def load(self):
        packages = self.state()
        wanted = [p for p in packages if p["selected"] or
                  (self.answers is not None and p["state"] != "installed")]
        missing = [p for p in wanted if p["state"] != "installed"]
        going = [p for p in self.absent_packages(packages) if p["state"] != "absent"]
        added = [path for p in missing for path in p["absent"]]
        replaced = [(d["path"], d["differs"]) for p in missing for d in p["different"]]
        everything = self.everything() if going else {}
        removed = [path for p in going for path in present_paths(p, everything)]
        diff = self.record(packages, added, replaced, removed,
                           not_installed=["%s (%s)" % (label(p), p["state"]) for p in missing])
        if not missing and not going:
            self.finish(False, "every selected package is installed (%d)" % len(wanted)
                        if self.answers is None else "every package of the medium is installed",
                        diff)
        what = "%d package(s) not installed (%s)" % (
            len(missing), ", ".join(label(p) for p in missing))
        if self.answers is not None:
            what = "the recorded answers choose the packages; not installed on this host: " + \
                what
        gone = "%d package(s) that should be absent (%s)" % (
            len(going), ", ".join(label(p) for p in going))
        if self.module.check_mode:
            parent = os.path.dirname(self.install_dir.rstrip("/")) or "/"
            if missing and not os.path.isdir(self.install_dir) and not os.path.isdir(parent):
                self.fail("a load would fail: %s does not exist, nor its parent %s"
                          % (self.install_dir, parent))
            self.finish(True, "; ".join(
                (["would load: " + what] if missing else []) +
                (["would remove " + gone] if going else [])), diff)
        said = []
        if missing:
            self.install("load")
            self.after(packages, "loaded: " + what)
            said.append("loaded: " + what)
        if going:
            self.install("remove", self.removal_selection(
                self.module.params["absent"], packages, "absent"))
            self.kept(packages, going, everything)
            said.append("removed " + gone)
        self.finish(True, "; ".join(said), diff)

    def after(self, before, done):
        """After a run: with answers, whether anything changed; with a
        selection, that a load left every selected package installed."""
        now = self.state()
        if self.answers is not None:
            if now == before:
                self.finish(False, "the installer ran; nothing changed")
            return
        if self.mode == "load":
            left = [p for p in now if p["selected"] and p["state"] != "installed"]
            if left:
                self.fail("%s, yet not installed now: %s" % (done, ", ".join(
                    "%s (%s)" % (label(p), p["state"]) for p in left)))

    def verify(self):
        if not os.path.isdir(self.install_dir):
            self.fail("%s does not exist" % self.install_dir)
        packages = self.state()
        if self.answers is not None:
            checked = [p for p in packages if p["state"] != "absent"]
        else:
            checked = [p for p in packages if p["selected"]]
        bad = [p for p in checked if p["state"] != "installed"]
        self.record(packages, not_installed=["%s (%s)" % (label(p), p["state"]) for p in bad])
        present = [p for p in self.absent_packages(packages) if p["state"] != "absent"]
        if present:
            self.fail("%d package(s) on the host that should be absent: %s" % (
                len(present), ", ".join("%s (%s)" % (label(p), p["state"]) for p in present)))
        if bad:
            self.fail("%d selected package(s) not installed as the medium has them: %s" % (
                len(bad), "; ".join(
                    "%s is %s (%d absent, %d different)" % (
                        label(p), p["state"], len(p["absent"]), len(p["different"]))
                    for p in bad)))
        if self.answers is None:
            # The installer's own report, for the record; it reads the
            # medium as a load would, and a failure there fails the host.
            # Status 3 says it reports a path missing that the check above
            # found in place: a symbolic link whose target this host lacks,
            # which the installer's verification counts as missing.
            self.install("verify", accepted=(0, 3))
        self.finish(False, "%d package(s) installed as the medium has them" % len(checked))

    def named(self, package):
        """Whether packages names the package's module: a removal takes
        nothing of a module it does not name, whatever the module's
        default."""
        titles = {str(title).strip() for title in self.module.params["packages"]}
        return package["module"].strip() in titles

    def remove(self):
        if not os.path.isdir(self.install_dir):
            self.finish(False, "%s does not exist: nothing to remove" % self.install_dir)
        packages = self.state()
        if self.answers is None:
            for p in packages:
                p["selected"] = p["selected"] and self.named(p)
        going = [p for p in packages if not p["required"] and p["state"] != "absent" and
                 (p["selected"] or self.answers is not None)]
        if not going:
            self.record(packages)
            self.finish(False, "no selected package is on the host")
        everything = self.everything()
        removed = [path for p in going for path in present_paths(p, everything)]
        diff = self.record(packages, removed=removed)
        what = "%d package(s) (%s)" % (len(going), ", ".join(label(p) for p in going))
        if self.answers is not None:
            what = "the recorded answers choose the packages; on this host: " + what
        if self.module.check_mode:
            self.finish(True, "would remove " + what, diff)
        self.install("remove", None if self.answers is not None else self.removal_selection(
            self.module.params["packages"], packages, "packages"))
        if self.answers is None:
            self.kept(packages, going, everything)
        else:
            self.after(packages, "removed")
        self.finish(True, "removed " + what, diff)

    def kept(self, before, going, everything):
        """After a removal: fails the host when a package the selection does
        not name lost a path that no removed package has (an installer that
        removes more than it is told to)."""
        gone = {path for p in going for path in everything[package_key(p)]}
        going = {package_key(p) for p in going}
        now = {package_key(p): p for p in self.state()}
        lost = []
        for p in before:
            if package_key(p) in going or package_key(p) not in now:
                continue
            taken = set(present_paths(p, everything)) - \
                set(present_paths(now[package_key(p)], everything)) - gone
            if taken:
                lost.append("%s (%d path(s), %s)" % (label(p), len(taken), sorted(taken)[0]))
        if lost:
            self.fail("install -remove removed packages the selection does not name: %s"
                      % ", ".join(lost))


def main():
    module = AnsibleModule(
        argument_spec=dict(
            mode=dict(type="str", choices=["load", "verify", "remove"], default="load"),
            medium=dict(type="path", required=True),
            install_dir=dict(type="path", required=True),
            packages=dict(type="dict", default={}),
            absent=dict(type="dict", default={}),
            answers=dict(type="str"),
            installer=dict(type="path"),
            checkmedium=dict(type="str", default="checkmedium"),
            keyring=dict(type="path"),
            trusted_dir=dict(type="path", default=TRUSTED_DIR),
        ),
        supports_check_mode=True,
    )
    p = module.params
    for name in ("medium", "install_dir", "installer", "keyring"):
        if p[name] and not os.path.isabs(p[name]):
            module.fail_json(msg="%s must be an absolute path, not %r" % (name, p[name]))
    if p["answers"] is not None and p["absent"]:
        module.fail_json(msg="absent and answers are both given: the recorded answers choose "
                             "the packages, absent ones too")
    if p["answers"] is not None and p["packages"]:
        module.fail_json(msg="packages and answers are both given: choose the packages by "
                             "title (packages) or with recorded answers (answers), not both")
    medium = Medium(module)
    medium.require_medium()
    {"load": medium.load, "verify": medium.verify, "remove": medium.remove}[p["mode"]]()


if __name__ == "__main__":
    main()
