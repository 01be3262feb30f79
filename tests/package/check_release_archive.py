#!/usr/bin/env python3
"""Checks a release against the build it was made from.

usage: check_release_archive.py RELEASE_DIR DLL HOST_EXE VERSION CONTACT_LINE -- RELEASE_COMMAND...

The release holds the zip, the setup program and SHA256SUMS.txt. The zip must
hold exactly the built DLL and host tool stripped of their debugging symbols
(byte for byte what the command's --strip makes of them), the guide, the
licence, the changes and the checksums; its name must carry the version the
DLL's module description states; its texts must open in Notepad, and the guide
name the version, the licence and the project's addresses (CONTACT_LINE, the
guide's line about them); no placeholder address may be in any of it. The checksums cover the
setup program too. RELEASE_COMMAND, run again on copies of the inputs dated
otherwise and into other folders, must give the same bytes.
"""

import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

RELEASE_DIR, DLL, HOST, VERSION, CONTACT_LINE = sys.argv[1:6]
RELEASE_COMMAND = sys.argv[sys.argv.index("--") + 1:]
del sys.argv[1:]

DLL_NAME = "in_Vantrel.dll"
HOST_NAME = "vantrel-host.exe"
GUIDE_NAME = "guide.txt"
LICENSE_NAME = "LICENSE.txt"
CHANGES_NAME = "CHANGES.txt"
TEXT_NAMES = [GUIDE_NAME, LICENSE_NAME, CHANGES_NAME]
STRIP = [argument.partition("=")[2] for argument in RELEASE_COMMAND if argument.startswith("--strip=")][0]
SUMS_NAME = "SHA256SUMS.txt"
ARCHIVE_NAME = "vantrel-%s.zip" % VERSION
SETUP_NAME = "vantrel-%s-setup.exe" % VERSION
ARCHIVE = os.path.join(RELEASE_DIR, ARCHIVE_NAME)
SETUP = os.path.join(RELEASE_DIR, SETUP_NAME)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def stripped(path):
    with tempfile.TemporaryDirectory() as directory:
        copy = os.path.join(directory, os.path.basename(path))
        shutil.copyfile(path, copy)
        subprocess.run([STRIP, "--strip-all", copy], check=True, env=dict(os.environ, SOURCE_DATE_EPOCH="0"))
        return read(copy)


class ReleaseArchive(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with zipfile.ZipFile(ARCHIVE) as archive:
            cls.bad_member = archive.testzip()
            cls.files = {info.filename: archive.read(info) for info in archive.infolist()}

    def test_holds_the_six_files_intact(self):
        self.assertIsNone(self.bad_member, "a member fails its CRC")
        self.assertEqual(sorted(self.files), sorted([DLL_NAME, HOST_NAME, SUMS_NAME] + TEXT_NAMES))

    def test_programs_are_the_built_ones_without_their_symbols(self):
        for name, built in ((DLL_NAME, DLL), (HOST_NAME, HOST)):
            self.assertTrue(self.files[name] == stripped(built), "%s is not the built one, stripped" % name)
            self.assertNotIn(b".debug_", self.files[name], name)
            self.assertIn(b".debug_", read(built), "the build's %s keeps its symbols" % name)

    def test_name_carries_the_version_of_the_module_description(self):
        descriptions = re.findall(rb"Vantrel ([^\x00 ]+) \(x86\)\x00", self.files[DLL_NAME])
        self.assertEqual(descriptions, [VERSION.encode()])

    def test_checksums_cover_every_other_file_and_the_setup_program(self):
        text = self.files[SUMS_NAME].decode("ascii")
        self.assertTrue(text.endswith("\r\n"))
        sums = {}
        for line in text.split("\r\n")[:-1]:
            match = re.fullmatch(r"([0-9a-f]{64})  (\S+)", line)
            self.assertIsNotNone(match, line)
            sums[match.group(2)] = match.group(1)
        self.assertEqual(sorted(sums), sorted([DLL_NAME, HOST_NAME, SETUP_NAME] + TEXT_NAMES))
        files = dict(self.files, **{SETUP_NAME: read(SETUP)})
        for name, digest in sums.items():
            self.assertEqual(hashlib.sha256(files[name]).hexdigest(), digest, name)
        self.assertEqual(read(os.path.join(RELEASE_DIR, SUMS_NAME)), self.files[SUMS_NAME],
                         "the checksums beside the zip differ from those in it")

    def test_setup_program_names_the_version_and_starts_without_administrator_rights(self):
        setup = read(SETUP)
        self.assertEqual(setup[:2], b"MZ")
        self.assertIn("Vantrel %s setup" % VERSION, setup.decode("utf-16-le", "replace"))
        # It asks for the rights itself, only when the player's folder needs them.
        self.assertIn(b'<requestedExecutionLevel level="asInvoker"', setup)

    def test_the_same_inputs_dated_otherwise_give_the_same_bytes(self):
        with tempfile.TemporaryDirectory() as scratch:
            command = list(RELEASE_COMMAND)
            for i, argument in enumerate(command):
                option, _, value = argument.partition("=")
                if option in ("--dll", "--host", "--guide", "--license", "--changes"):
                    copy = os.path.join(scratch, option[2:], os.path.basename(value))
                    os.makedirs(os.path.dirname(copy))
                    shutil.copyfile(value, copy)  # dated now, not as built
                    command[i] = option + "=" + copy
                elif option in ("--stage-dir", "--out-dir"):
                    command[i] = option + "=" + os.path.join(scratch, option[2:])
            subprocess.run(command, check=True, capture_output=True)
            for name in (ARCHIVE_NAME, SETUP_NAME, SUMS_NAME):
                again = read(os.path.join(scratch, "out-dir", name))
                self.assertTrue(again == read(os.path.join(RELEASE_DIR, name)), name + " differs")

    def test_texts_open_in_notepad_and_no_file_names_a_placeholder_address(self):
        for name in TEXT_NAMES:
            text = self.files[name]
            self.assertTrue(all(byte < 0x80 for byte in text), "%s is not plain ASCII" % name)
            self.assertEqual(text.count(b"\n"), text.count(b"\r\n"), "a line end without CR in " + name)
        for name, data in dict(self.files, **{SETUP_NAME: read(SETUP)}).items():
            self.assertNotIn(b"example.org", data, name)
        self.assertTrue(self.files[LICENSE_NAME].startswith(b"MIT License\r\n"))
        self.assertIn(("\r\n%s (" % VERSION).encode(), self.files[CHANGES_NAME])

    def test_guide_names_this_release_its_licence_and_its_addresses(self):
        text = self.files[GUIDE_NAME].decode("ascii")
        self.assertIsNone(re.search(r"@\w+@", text), "a placeholder left")
        self.assertIn("Vantrel %s (x86)" % VERSION, text)
        self.assertIn(CONTACT_LINE, text)
        self.assertIn("MIT License", text)
        for heading in ("Install", "Name sources and what each sends where", "The settings file",
                        "Drive interfaces: which to choose", "When a drive hangs", "When a name is wrong",
                        "Uninstall"):
            self.assertIn("\r\n%s\r\n---" % heading, text)


if __name__ == "__main__":
    unittest.main()
