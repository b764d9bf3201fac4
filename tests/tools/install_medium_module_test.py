"""The Ansible module's own decisions, apart from any host: the selection
file it writes from install_medium_packages, and the lines it takes as the
reason of a failure (never a warning).

    python3 tests/tools/install_medium_module_test.py SOURCE_DIR

Runs again on the Python that Ansible's own commands run on when this one
has no Ansible; exit status 77 (skipped) where none has."""

import importlib.machinery
import os
import shutil
import sys
import types
import unittest

try:
    import ansible  # noqa: F401  (the module imports from it)
except ImportError:
    ansible_doc = shutil.which("ansible-doc")
    if ansible_doc:
        with open(ansible_doc, encoding="utf-8", errors="replace") as stream:
            interpreter = stream.readline()[2:].strip().split(" ")[0]
        if interpreter and os.path.realpath(interpreter) != os.path.realpath(sys.executable):
            os.execv(interpreter, [interpreter] + sys.argv)
    print("skipped: no Python here has Ansible (Debian package ansible-core)")
    sys.exit(77)

source_dir = sys.argv.pop(1)
loader = importlib.machinery.SourceFileLoader(
    "install_medium", source_dir + "/contrib/ansible/plugins/modules/install_medium.py")
install_medium = types.ModuleType(loader.name)
loader.exec_module(install_medium)


class SelectionText(unittest.TestCase):
    def test_lines(self):
        cases = [
            ({}, ""),
            ({"Base tools": ["File viewer"]}, "Base tools\tFile viewer\n"),
            ({"Base tools": ["Text editor", "File viewer"], "Sample data": "none"},
             "Base tools\tText editor\nBase tools\tFile viewer\nSample data\tnone\n"),
            ({"Documentation": "all", "Sample data": "default"},
             "Documentation\tall\nSample data\tdefault\n"),
            ({"  Padded  ": ["  title "]}, "  Padded  \t  title \n"),
        ]
        for packages, text in cases:
            with self.subTest(packages=packages):
                self.assertEqual(install_medium.selection_text(packages), text)

    def test_refused(self):
        cases = [
            ({"Base tools": []}, "must be a list"),
            ({"Base tools": None}, "must be a list"),
            ({"Base tools": {"a": 1}}, "must be a list"),
            ({"Base tools": [""]}, "non-empty"),
            ({"Base tools": [3]}, "non-empty string"),
            ({"": "all"}, "non-empty"),
            ({"Base tools": ["File\tviewer"]}, "no tab or line break"),
            ({"Base\ntools": "all"}, "no tab or line break"),
            ({"# not a module": "all"}, "starting with '#'"),
        ]
        for packages, message in cases:
            with self.subTest(packages=packages):
                with self.assertRaisesRegex(ValueError, message):
                    install_medium.selection_text(packages)


class Reason(unittest.TestCase):
    def test_last_meaningful_line(self):
        cases = [
            ("install: unknown package title \"X\" in module \"Base tools\"\nExiting...\n", "",
             "install: unknown package title \"X\" in module \"Base tools\""),
            ("03.tar: checksum does not match\n",
             "\nAn error has occured during loading.\nRemove the packages(s) from disk, fix any\n"
             "reported errors, and re-run the install procedure.\n",
             "03.tar: checksum does not match"),
            ("install: --install-dir must be absolute\nTry 'install --help' for more information.\n",
             "", "install: --install-dir must be absolute"),
            ("", "Loading package(s), Please wait...\nExiting...\n",
             "Loading package(s), Please wait..."),
            ("\n  \n", "", "no message"),
        ]
        for stderr, stdout, reason in cases:
            with self.subTest(stderr=stderr):
                self.assertEqual(install_medium.reason(stderr, stdout), reason)

    def test_errors_not_warnings(self):
        """checkmedium --state writes the medium's findings, problems and
        warnings in the medium's order: the problems are the reason, however
        many warnings follow them."""
        cases = [
            ("/m/00.sum.sig: signed by a key no trusted keyring holds (key 1234)\n"
             "/m/02.tar: app/share: warning: a symbolic link to /usr/share, which leads out "
             "of the install directory\n"
             "/m/02.tar: app/lib/current: warning: a symbolic link to /nonexistent/x, which "
             "leads out of the install directory\n", "",
             "/m/00.sum.sig: signed by a key no trusted keyring holds (key 1234)"),
            ("/m/01.toc:3: warning: module 1 has no optional package\n"
             "/m/01.toc:7: the path '/etc' is absolute\n"
             "/m/03.tar: checksum does not match the list\n"
             "/m/01.toc:9: warning: two packages name data/x\n", "",
             "/m/01.toc:7: the path '/etc' is absolute; /m/03.tar: checksum does not match "
             "the list"),
            ("".join("/m/%02d.tar: cannot be read\n" % n for n in range(2, 10)), "",
             "; ".join("/m/%02d.tar: cannot be read" % n for n in range(2, 7)) +
             "; and 3 more line(s) on its error stream"),
            ("install: selection:2: no module \"Tools\"\ninstall: selection:3: no module "
             "\"Data\"\n", "",
             "install: selection:2: no module \"Tools\"; install: selection:3: no module "
             "\"Data\""),
            ("install: unknown option: --lod\nUsage: install <-help | -load | -remove | "
             "-verify>\n       install -load   --medium DIR --install-dir DIR\n", "",
             "install: unknown option: --lod"),
            ("/m/02.tar: tools: warning: a member no entry names\n",
             "An error has occured during loading.\n", "no message"),
        ]
        for stderr, stdout, reason in cases:
            with self.subTest(stderr=stderr):
                self.assertEqual(install_medium.reason(stderr, stdout), reason)


if __name__ == "__main__":
    unittest.main()
