#!/usr/bin/env python3
"""Writes the release into OUT_DIR: vantrel-VERSION-setup.exe, vantrel-VERSION.zip
and SHA256SUMS.txt.

usage: release_archive.py --name N --version V --url U --mail M --dll D --host H --guide G
                          --license L --changes C --strip STRIP
                          --nsis-script S --source-dir SRC --stage-dir T --out-dir O

The zip holds the built DLL and host tool without their debugging symbols
(STRIP takes them out of the staged copies; the build's own keep them), the
user's guide, the licence, the changes and SHA256SUMS.txt; the setup program
(made by makensis from the script S) installs the DLL, the guide and the licence,
and names the licence's copyright holders as the publisher. SHA256SUMS.txt gives
the checksum of each of those files and of the setup program; a copy of it goes
beside the two. An empty address (URL) or mail address (M) is left out.

The same commit gives the same bytes: every file is dated with the commit's time
(or SOURCE_DATE_EPOCH), and the zip records no owner, permissions of the builder
or time zone.
"""

import argparse
import hashlib
import os
import re
import shutil
import subprocess
import sys
import time
import zipfile

GUIDE_NAME = "guide.txt"
# strip stamps a PE header with the time it runs unless SOURCE_DATE_EPOCH says
# otherwise: 0, as the linker left it, so that the same build strips to the same bytes.
STRIP_ENVIRONMENT = dict(os.environ, SOURCE_DATE_EPOCH="0")
LICENSE_NAME = "LICENSE.txt"
CHANGES_NAME = "CHANGES.txt"
SUMS_NAME = "SHA256SUMS.txt"


def release_time(source_dir):
    """Seconds since 1970 for every file's date: SOURCE_DATE_EPOCH, else the time of
    the checkout's last commit, else the date of the source tree's CMakeLists.txt."""
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    try:
        # A checkout made by another user is still read (git would refuse it as unsafe).
        out = subprocess.run(["git", "-c", "safe.directory=*", "-C", source_dir, "log", "-1", "--format=%ct"],
                             capture_output=True, text=True, check=True).stdout.strip()
        return int(out)
    except (OSError, subprocess.CalledProcessError, ValueError):
        return int(os.path.getmtime(os.path.join(source_dir, "CMakeLists.txt")))


def stage(files, stage_dir, when):
    shutil.rmtree(stage_dir, ignore_errors=True)
    os.makedirs(stage_dir)
    staged = []
    for source, name in files:
        path = os.path.join(stage_dir, name)
        shutil.copyfile(source, path)
        os.utime(path, (when, when))
        staged.append(path)
    return staged


def copyright_line(license_path):
    """The licence's "Copyright (c) <years> <holders>" line, and the holders."""
    with open(license_path, encoding="utf-8") as f:
        for line in f:
            match = re.match(r"\s*(Copyright \(c\) [0-9, -]+ (.+?))\s*$", line)
            if match:
                return match.group(1), match.group(2)
    sys.exit("no copyright line in " + license_path)


def make_setup(args, stage_dir, out_path):
    major, _, minor = args.version.partition(".")
    copyright_text, holders = copyright_line(args.license)
    command = ["makensis", "-V2", "-INPUTCHARSET", "UTF8",
               "-DNAME=" + args.name, "-DVERSION=" + args.version,
               "-DVERSION_QUAD=%d.%d.0.0" % (int(major), int(minor or 0)),
               "-DURL=" + args.url, "-DMAIL=" + args.mail, "-DCOPYRIGHT=" + copyright_text,
               "-DPUBLISHER=" + holders, "-DSTAGE=" + stage_dir, "-DOUTFILE=" + out_path,
               args.nsis_script]
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("makensis could not write the setup program:\n" + result.stdout + result.stderr)


def sums_text(paths):
    lines = []
    for path in paths:
        with open(path, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        lines.append("%s  %s\r\n" % (digest, os.path.basename(path)))  # sha256sum's layout, Notepad's line ends
    return "".join(lines)


def write_zip(path, members, when):
    date = time.gmtime(max(when, 315532800))[:6]  # a zip holds no date before 1980
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for member in members:
            info = zipfile.ZipInfo(os.path.basename(member), date)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            with open(member, "rb") as f:
                archive.writestr(info, f.read())


def put_in_place(made, final):
    """Under another name first, so that a file of the final name is always whole."""
    part = final + ".part"
    shutil.copyfile(made, part)
    os.replace(part, final)


def main():
    parser = argparse.ArgumentParser()
    for option in ("name", "version", "url", "mail", "dll", "host", "guide", "license", "changes", "strip",
                   "nsis-script", "source-dir", "stage-dir", "out-dir"):
        parser.add_argument("--" + option, required=option not in ("url", "mail"), default="")
    args = parser.parse_args()

    when = release_time(args.source_dir)
    dll, host, guide, license_text, changes = stage(
        [(args.dll, os.path.basename(args.dll)), (args.host, os.path.basename(args.host)), (args.guide, GUIDE_NAME),
         (args.license, LICENSE_NAME), (args.changes, CHANGES_NAME)], args.stage_dir, when)
    for program in (dll, host):
        subprocess.run([args.strip, "--strip-all", program], check=True, env=STRIP_ENVIRONMENT)
        os.utime(program, (when, when))
    base = "%s-%s" % (args.name.lower(), args.version)
    setup = os.path.join(args.stage_dir, base + "-setup.exe")
    make_setup(args, args.stage_dir, setup)
    sums = os.path.join(args.stage_dir, SUMS_NAME)
    with open(sums, "w", newline="") as f:
        f.write(sums_text([dll, host, guide, license_text, changes, setup]))
    os.utime(sums, (when, when))
    archive = os.path.join(args.stage_dir, base + ".zip")
    write_zip(archive, [dll, host, guide, license_text, changes, sums], when)

    os.makedirs(args.out_dir, exist_ok=True)
    for made in (setup, archive, sums):
        put_in_place(made, os.path.join(args.out_dir, os.path.basename(made)))
    print("release: %s, %s and %s in %s" % (os.path.basename(setup), os.path.basename(archive), SUMS_NAME,
                                             args.out_dir))


if __name__ == "__main__":
    main()
