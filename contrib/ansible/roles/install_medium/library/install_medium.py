#!/usr/bin/python3
# Runs the medium installer on a managed host, with a file of answers, and
# tells Ansible what it did: changed, ok or failed.
#
# The installer and checkmedium are run as they are. The only thing this
# module learns from the installer's dialogue is where the answers confirm
# the selection: it replays ever longer beginnings of the answers to
# "install -verify", which changes nothing, and the shortest one that reaches
# "Verifying package(s), Please wait..." ends with the answer to "Is this
# correct?". The questions up to that one are the same in every mode, so one
# file of answers, recorded for a load, serves verify and remove too.

import glob
import os
import re
import shutil
import subprocess
import threading

from ansible.module_utils.basic import AnsibleModule

DOCUMENTATION = r"""
module: install_medium
short_description: Load, verify or remove a product with the medium's installer
description:
  - Runs C(install -load), C(-verify) or C(-remove) from a medium with
    C(LANG=C) and a file of answers on standard input.
  - A load is left out when the install directory already matches the medium
    for the packages the answers choose (C(install -verify) finds nothing
    missing and C(checkmedium --installed) finds nothing that differs).
options:
  mode: {choices: [load, verify, remove], default: load}
  medium: {required: true, description: the directory that holds the medium}
  install_dir: {required: true}
  answers: {required: true, description: the answers, one per line}
  installer: {description: the installer to run; the medium's own by default}
  checkmedium: {default: checkmedium}
  keyring: {description: INSTALL_MEDIUM_KEYRING for the installer, --keyring for checkmedium}
  trusted_dir: {default: /etc/install-medium/trusted.gpg.d}
  create_dir: {type: bool, default: true}
"""

CONFIRMED = "Verifying package(s), Please wait..."
FINISHED = {
    "load": "Finished loading package(s)",
    "verify": "Finished verifying package(s)",
    "remove": "Finished removing package(s)",
}
MISSING = re.compile(r"^Number of missing (files|directories):(?: (none)| (\d+))$", re.M)
DELETED = re.compile(r"^  Deleted: (.*)$", re.M)
COMPARED = re.compile(r"(\d+) installed path\(s\) compared")


class Run:
    """One finished program: its status and what it printed."""

    def __init__(self, command, rc, stdout, stderr):
        self.command, self.rc, self.stdout, self.stderr = command, rc, stdout, stderr

    def has_line(self, line):
        return line in self.stdout.splitlines()

    def why(self):
        """The last thing it said on its error stream, else on its output."""
        for text in (self.stderr, self.stdout):
            lines = [line for line in text.splitlines() if line.strip()]
            if lines:
                return lines[-1].strip()
        return "no output"


def run_program(command, answers, cwd, env, endless=False):
    """Runs command with answers on standard input; with endless, empty
    lines follow them for as long as it reads (Enter at every "More?")."""
    read_end, write_end = os.pipe()
    try:
        process = subprocess.Popen(command, stdin=read_end, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, cwd=cwd, env=env)
    finally:
        os.close(read_end)

    def feed():
        try:
            with os.fdopen(write_end, "wb") as stream:
                stream.write(answers.encode())
                stream.flush()
                while endless:
                    stream.write(b"\n" * 4096)
                    stream.flush()
        except OSError:
            pass  # the program has ended and closed its input

    feeder = threading.Thread(target=feed, daemon=True)
    feeder.start()
    stdout, stderr = process.communicate()
    feeder.join()
    return Run(command, process.returncode,
               stdout.decode(errors="replace"), stderr.decode(errors="replace"))


class Installer:
    def __init__(self, module):
        p = module.params
        self.module = module
        self.mode = p["mode"]
        self.medium = p["medium"]
        self.install_dir = p["install_dir"]
        self.lines = p["answers"].splitlines(keepends=True)
        if self.lines and not self.lines[-1].endswith("\n"):
            self.lines[-1] += "\n"
        self.program = p["installer"] or os.path.join(self.medium, "install")
        self.env = dict(os.environ, LANG="C")
        self.env.pop("INSTALL_MEDIUM_KEYRING", None)
        self.keyrings = []
        if p["keyring"]:
            self.env["INSTALL_MEDIUM_KEYRING"] = p["keyring"]
            self.keyrings = [p["keyring"]]
        elif glob.glob(os.path.join(p["trusted_dir"], "*.gpg")):
            self.keyrings = [p["trusted_dir"]]

    def run(self, mode, answers, endless=False):
        try:
            return run_program([self.program, "-" + mode], answers, self.medium, self.env,
                               endless)
        except OSError as error:
            self.module.fail_json(msg="cannot run the installer %s: %s"
                                  % (self.program, error.strerror))

    def confirmation(self):
        """How many answer lines it takes to confirm the selection (None when
        the answers never do), and the run of all of them. A binary search:
        every longer beginning confirms it too, since "More?" is all that
        follows."""
        def confirms(count):
            return self.run("verify", "".join(self.lines[:count])).has_line(CONFIRMED)

        whole = self.run("verify", "".join(self.lines))
        if not whole.has_line(CONFIRMED):
            return None, whole
        low, high = 0, len(self.lines)
        while low < high:
            middle = (low + high) // 2
            if confirms(middle):
                high = middle
            else:
                low = middle + 1
        return low, whole

    def confirmed(self):
        """The count confirmation() finds; the host fails without one."""
        count, whole = self.confirmation()
        if count is None:
            self.fail(whole, "the answers never confirm a selection (\"Is this correct?\")")
        return count

    def verify(self, count):
        """install -verify with the answers up to the confirmation, then
        Enter at every "More?", so that the whole report is made."""
        run = self.run("verify", "".join(self.lines[:count]), endless=True)
        missing = {kind: int(number or 0) for kind, _, number in MISSING.findall(run.stdout)}
        return run, missing

    def checkmedium(self):
        program = shutil.which(self.module.params["checkmedium"])
        if program is None:
            self.module.fail_json(
                msg="checkmedium is not on this host (%s): install it beside the installer "
                    "(cmake --install puts it in PREFIX/bin) or name it with "
                    "install_medium_checkmedium" % self.module.params["checkmedium"])
        command = [program]
        for keyring in self.keyrings:
            command += ["--keyring", keyring]
        command += [self.medium, "--installed", self.install_dir]
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                stdin=subprocess.DEVNULL, env=self.env)
        return Run(command, result.returncode, result.stdout.decode(errors="replace"),
                   result.stderr.decode(errors="replace"))

    def fail(self, run, what, changed=False, **extra):
        self.module.fail_json(msg="%s: %s" % (what, run.why()), rc=run.rc, stdout=run.stdout,
                              stderr=run.stderr, changed=changed, **extra)

    def matches(self):
        """Whether the install directory already holds what the answers
        choose, as the medium has it; with the reason when it does not."""
        count, _ = self.confirmation()
        if count is None:
            return False, "the answers never confirm a selection"
        run, missing = self.verify(count)
        if run.rc != 0 or not run.has_line(FINISHED["verify"]):
            return False, "install -verify: %s" % run.why()
        if missing.get("files") or missing.get("directories"):
            return False, ("install -verify: %d file(s) and %d directory(ies) missing"
                           % (missing.get("files", 0), missing.get("directories", 0)))
        check = self.checkmedium()
        if check.rc != 0:
            return False, "checkmedium --installed: %s" % check.why()
        return True, check.why()

    def require_medium(self):
        if not os.path.isdir(self.medium):
            self.module.fail_json(msg="no medium at %s" % self.medium)

    def load(self):
        if not os.path.isdir(self.medium) and self.module.check_mode:
            self.module.exit_json(changed=True, msg="would load (the medium is not here yet)")
        self.require_medium()
        if os.path.isdir(self.install_dir):
            same, reason = self.matches()
            if same:
                self.module.exit_json(changed=False, msg="already installed: %s" % reason)
        else:
            reason = "%s does not exist" % self.install_dir
        if self.module.check_mode:
            self.module.exit_json(changed=True, msg="would load: %s" % reason)
        if not os.path.isdir(self.install_dir) and self.module.params["create_dir"]:
            os.makedirs(self.install_dir, mode=0o755)
        run = self.run("load", "".join(self.lines))
        if run.rc != 0 or not run.has_line(FINISHED["load"]):
            self.fail(run, "install -load failed (status %d)" % run.rc, changed=True)
        self.module.exit_json(changed=True, msg="loaded: %s" % reason, rc=run.rc,
                              stdout=run.stdout, stderr=run.stderr)

    def verify_mode(self):
        if not os.path.isdir(self.install_dir):
            self.module.fail_json(msg="%s does not exist" % self.install_dir)
        self.require_medium()
        run, missing = self.verify(self.confirmed())
        if run.rc != 0 or not run.has_line(FINISHED["verify"]) or len(missing) != 2:
            self.fail(run, "install -verify failed (status %d)" % run.rc)
        result = dict(rc=run.rc, stdout=run.stdout, stderr=run.stderr,
                      missing_files=missing["files"], missing_directories=missing["directories"])
        if missing["files"] or missing["directories"]:
            self.module.fail_json(msg="%d file(s) and %d directory(ies) missing"
                                  % (missing["files"], missing["directories"]), **result)
        self.module.exit_json(changed=False, msg="nothing missing", **result)

    def remove(self):
        if not os.path.isdir(self.install_dir):
            self.module.exit_json(changed=False, msg="%s does not exist" % self.install_dir)
        self.require_medium()
        count = self.confirmed()
        if self.module.check_mode:
            # A removal cannot be tried without making it. What the medium
            # brings and is here is the most it could delete.
            check = self.checkmedium()
            present = COMPARED.search(check.stdout)
            changed = present is None or int(present.group(1)) > 0
            self.module.exit_json(changed=changed,
                                  msg="would remove" if changed else "nothing of the medium here")
        # The answer to "List file names while removing?" is yes, so that
        # what was deleted is known.
        run = self.run("remove", "".join(self.lines[:count]) + "yes\n")
        deleted = DELETED.findall(run.stdout)
        if run.rc != 0 or not run.has_line(FINISHED["remove"]):
            self.fail(run, "install -remove failed (status %d)" % run.rc,
                      changed=bool(deleted), deleted=deleted)
        self.module.exit_json(changed=bool(deleted), msg="%d path(s) deleted" % len(deleted),
                              rc=run.rc, stdout=run.stdout, stderr=run.stderr, deleted=deleted)


def main():
    module = AnsibleModule(
        argument_spec=dict(
            mode=dict(choices=["load", "verify", "remove"], default="load"),
            medium=dict(type="path", required=True),
            install_dir=dict(type="path", required=True),
            answers=dict(type="str", required=True),
            installer=dict(type="path"),
            checkmedium=dict(type="str", default="checkmedium"),
            keyring=dict(type="path"),
            trusted_dir=dict(type="path", default="/etc/install-medium/trusted.gpg.d"),
            create_dir=dict(type="bool", default=True),
        ),
        supports_check_mode=True,
    )
    installer = Installer(module)
    {"load": installer.load, "verify": installer.verify_mode,
     "remove": installer.remove}[module.params["mode"]]()


if __name__ == "__main__":
    main()
