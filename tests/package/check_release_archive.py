#!/usr/bin/env python3
"""Checks a release archive against the build it was made from.

usage: check_release_archive.py ARCHIVE DLL HOST_EXE VERSION PROJECT_URL

The archive must hold exactly the built DLL and host tool, byte for byte, the
guide and the checksums; its name must carry the version the DLL's module
description states; the guide must open in Notepad and name the version.
"""

import hashlib
import os
import re
import sys
import unittest
import zipfile

ARCHIVE, DLL, HOST, VERSION, PROJECT_URL = sys.argv[1:6]
del sys.argv[1:6]

DLL_NAME = "in_Vantrel.dll"
HOST_NAME = "vantrel-host.exe"
GUIDE_NAME = "guide.txt"
SUMS_NAME = "SHA256SUMS.txt"


def read(path):
    with open(path, "rb") as f:
        return f.read()


class ReleaseArchive(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with zipfile.ZipFile(ARCHIVE) as archive:
            cls.bad_member = archive.testzip()
            cls.files = {info.filename: archive.read(info) for info in archive.infolist()}

    def test_holds_the_four_files_intact(self):
        self.assertIsNone(self.bad_member, "a member fails its CRC")
        self.assertEqual(sorted(self.files), sorted([DLL_NAME, HOST_NAME, GUIDE_NAME, SUMS_NAME]))

    def test_programs_are_the_built_ones(self):
        self.assertTrue(self.files[DLL_NAME] == read(DLL), "the DLL differs from the built one")
        self.assertTrue(self.files[HOST_NAME] == read(HOST), "the host tool differs from the built one")

    def test_name_carries_the_version_of_the_module_description(self):
        descriptions = re.findall(rb"Vantrel ([^\x00 ]+) \(x86\)\x00", self.files[DLL_NAME])
        self.assertEqual(descriptions, [VERSION.encode()])
        self.assertEqual(os.path.basename(ARCHIVE), "vantrel-%s.zip" % VERSION)

    def test_checksums_cover_every_other_file(self):
        text = self.files[SUMS_NAME].decode("ascii")
        self.assertTrue(text.endswith("\r\n"))
        sums = {}
        for line in text.split("\r\n")[:-1]:
            match = re.fullmatch(r"([0-9a-f]{64})  (\S+)", line)
            self.assertIsNotNone(match, line)
            sums[match.group(2)] = match.group(1)
        self.assertEqual(sorted(sums), sorted([DLL_NAME, HOST_NAME, GUIDE_NAME]))
        for name, digest in sums.items():
            self.assertEqual(hashlib.sha256(self.files[name]).hexdigest(), digest, name)

    def test_guide_opens_in_notepad_and_names_this_release(self):
        guide = self.files[GUIDE_NAME]
        self.assertTrue(all(byte < 0x80 for byte in guide), "not plain ASCII")
        self.assertEqual(guide.count(b"\n"), guide.count(b"\r\n"), "a line end without CR")
        text = guide.decode("ascii")
        self.assertIsNone(re.search(r"@\w+@", text), "a placeholder left")
        self.assertIn("Vantrel %s (x86)" % VERSION, text)
        self.assertIn(PROJECT_URL, text)
        for heading in ("Install", "Name sources and what each sends where", "The settings file",
                        "Drive interfaces: which to choose", "When a drive hangs", "When a name is wrong",
                        "Uninstall"):
            self.assertIn("\r\n%s\r\n---" % heading, text)


if __name__ == "__main__":
    unittest.main()
