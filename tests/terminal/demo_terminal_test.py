#!/usr/bin/env python3
"""Runs the README's `./run demo` the way a person does: typed into a terminal, so that its
standard input, output and error are a terminal (a pseudo-terminal here), each run bounded in
time, and from any directory, whose file names it takes. Its output is the tool's, with no
line of a build that had nothing to do. A Ctrl-C typed into that terminal ends the demo and
leaves no scratch copy of the tool in the Wine prefix's temporary folder; neither a Ctrl-C nor
the end of the demo leaves its CDDB server running.

usage: demo_terminal_test.py SOURCE_DIR WIN32_BUILD_DIR"""

import fcntl
import glob
import os
import pty
import re
import select
import shlex
import signal
import struct
import sys
import tempfile
import termios
import time
import unittest

RUN_LIMIT_S = 240  # a first run also makes the Wine prefix
INTERRUPTED_LIMIT_S = 60
SERVER_END_LIMIT_S = 20
# What the build may say before the tool: what it compiles and links, when something changed.
BUILD_WORK = re.compile(r"^\[\d+/\d+\] (Building|Linking) ")

SOURCE_DIR = ""
BUILD_DIR = ""


def screen_text(raw):
    """The output as a person reads it. Wine's console draws into a terminal with cursor
    codes: a blank is "erase, step right"; the rest of its codes show nothing."""
    text = raw.decode("utf-8", "replace")
    text = re.sub(r"\x1b\[(\d*)C", lambda m: " " * int(m.group(1) or 1), text)
    text = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "", text)
    return text.replace("\r", "")


def squeezed(text):
    return re.sub(r"[ \t]+", " ", text)


class TerminalRun:
    """One command in a new session whose controlling terminal is a pseudo-terminal."""

    def __init__(self, command):
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            os.chdir(SOURCE_DIR)
            # A UTF-8 terminal, as the names drawn into it are read back.
            env = dict(os.environ, VANTREL_BUILD_ROOT=os.path.dirname(BUILD_DIR), LC_ALL="C.UTF-8")
            os.execvpe("bash", ["bash", "-c", command], env)
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", 40, 120, 0, 0))
        self.output = b""
        self.status = None

    def read_until(self, deadline, until=lambda: False):
        """Reads until the terminal closes (every process that held it has ended), the
        deadline passes or until() is true; True unless the deadline passed."""
        while time.monotonic() < deadline:
            if until():
                return True
            ready, _, _ = select.select([self.master], [], [], 0.02)
            if not ready:
                continue
            try:
                chunk = os.read(self.master, 65536)
            except OSError:  # EIO: the last holder of the terminal closed it
                chunk = b""
            if not chunk:
                return True
            self.output += chunk
        return False

    def finish(self, limit_s):
        """Waits for the end of the run; False when it had to be killed."""
        ended = self.read_until(time.monotonic() + limit_s)
        if not ended:
            os.killpg(self.pid, signal.SIGKILL)  # the whole session's group: Wine, Xvfb, bash
        _, status = os.waitpid(self.pid, 0)
        self.status = os.waitstatus_to_exitcode(status)
        os.close(self.master)
        return ended

    def text(self):
        return screen_text(self.output)


def scratch_copies_of_the_tool():
    """Scratch copies of vantrel-host.exe in the build's Wine prefix (this test runs alone)."""
    temp = os.path.join(BUILD_DIR, "wineprefix", "drive_c", "users", "*", "Temp")
    return set(glob.glob(os.path.join(temp, "vantrel-*", "vantrel-host.exe")))


def demo_servers():
    """The processes of the demo's CDDB server from this build."""
    script = os.path.join(BUILD_DIR, "bin", "demo-server").encode()
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                if script in f.read():
                    found.append(int(pid))
        except OSError:
            pass
    return found


def servers_left():
    """The demo's servers still running SERVER_END_LIMIT_S after the demo ended."""
    deadline = time.monotonic() + SERVER_END_LIMIT_S
    while demo_servers() and time.monotonic() < deadline:
        time.sleep(0.1)
    return demo_servers()


class DemoInATerminal(unittest.TestCase):
    def test_runs_to_the_end(self):
        # The first line that is not the build's compiling or linking is the tool's.
        cases = [
            ("./run demo --forget --list", ["names of disc DE30C0DE in D: ",
                                            "1 0:20 Vantrel Demo Ensemble - A440 Sine",
                                            "5 0:40 Vantrel Demo Ensemble - Silence and Clicks",
                                            "(titles from the CDDB test server on loopback)"]),
            ("./run demo --demo --list | cat", ["drive D:", "3 0:30 Vantrel Demo Ensemble - Left Right Check"]),
            ("./run demo", ["drive D:", "Info Box of D:\\Track01.cda:",
                            "bytes of audio (0:20)", "demo track 1 is in "]),
        ]
        for command, lines in cases:
            with self.subTest(command):
                before = scratch_copies_of_the_tool()
                run = TerminalRun(command)
                ended = run.finish(RUN_LIMIT_S)
                text = run.text()
                self.assertTrue(ended, "still running after %d s:\n%s" % (RUN_LIMIT_S, text))
                self.assertEqual(run.status, 0, text)
                said = [line for line in squeezed(text).strip().splitlines() if not BUILD_WORK.match(line)]
                self.assertIn(lines[0], said[0] if said else "", text)
                for line in lines:
                    self.assertIn(line, squeezed(text))
                self.assertEqual(scratch_copies_of_the_tool() - before, set())
                self.assertEqual(servers_left(), [], text)

    def test_takes_file_names_from_where_it_was_typed(self):
        with tempfile.TemporaryDirectory() as directory:
            with open(os.path.join(directory, "disc.cue"), "w") as sheet:
                sheet.write('FILE "disc.bin" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n')
            with open(os.path.join(directory, "disc.bin"), "wb") as image:
                image.write(bytes(2352 * 150))
            run = TerminalRun("cd %s && %s/run demo --image disc.cue --play 1 --out out.wav"
                              % (shlex.quote(directory), shlex.quote(SOURCE_DIR)))
            ended = run.finish(RUN_LIMIT_S)
            text = run.text()
            self.assertTrue(ended, text)
            self.assertEqual(run.status, 0, text)
            self.assertEqual(os.path.getsize(os.path.join(directory, "out.wav")), 44 + 2352 * 150, text)

    def test_shows_names_in_every_script(self):
        """Japanese, Greek and Cyrillic names as the terminal draws them, written to the
        console (and, piped, as UTF-8 bytes); the module record only with --verbose."""
        names = ["\u6771\u4eac\u4e8b\u5909", "\u0395\u03bb\u03bb\u03b1\u03b4\u03b1", "\u041a\u0438\u043d\u043e"]
        with tempfile.TemporaryDirectory() as directory:
            with open(os.path.join(directory, "names.cue"), "w", encoding="utf-8") as sheet:
                sheet.write('PERFORMER "%s"\nFILE "d.bin" BINARY\nTRACK 01 AUDIO\nTITLE "%s"\nINDEX 01 00:00:00\n'
                            'TRACK 02 AUDIO\nTITLE "%s"\nINDEX 01 00:01:00\n' % tuple(names))
            with open(os.path.join(directory, "d.bin"), "wb") as image:
                image.write(bytes(2352 * 150))
            for pipe in ["", " | cat"]:
                run = TerminalRun("cd %s && %s/run demo --image names.cue --list --tags 2%s"
                                  % (shlex.quote(directory), shlex.quote(SOURCE_DIR), pipe))
                ended = run.finish(RUN_LIMIT_S)
                text = squeezed(run.text())
                self.assertTrue(ended, text)
                self.assertEqual(run.status, 0, text)
                self.assertIn("1 0:01 %s - %s" % (names[0], names[1]), text)
                self.assertIn("2 0:01 %s - %s" % (names[0], names[2]), text)
                self.assertIn("title %s" % names[2], text)
                self.assertNotIn("module record", text)

    def test_ctrl_c_ends_the_demo_its_server_and_its_scratch_copy(self):
        before = scratch_copies_of_the_tool()
        run = TerminalRun("./run demo")
        # The scratch copy starts the server and its whole run takes about two seconds: Ctrl-C
        # as soon as the server is starting, before the copy holds its lifeline.
        starting = run.read_until(time.monotonic() + RUN_LIMIT_S, until=demo_servers)
        copied = scratch_copies_of_the_tool() - before
        if starting:
            os.write(run.master, b"\x03")
        ended = run.finish(INTERRUPTED_LIMIT_S)
        text = run.text()
        self.assertTrue(starting, "the demo's server never ran:\n" + text)
        self.assertTrue(copied, "no scratch copy of the tool:\n" + text)
        self.assertTrue(ended, "still running %d s after Ctrl-C:\n%s" % (INTERRUPTED_LIMIT_S, text))
        self.assertNotIn("demo track 1 is in", text, "the demo ended before the Ctrl-C")
        self.assertNotIn("Traceback", text)
        self.assertNotEqual(run.status, 0, text)
        self.assertEqual(scratch_copies_of_the_tool() - before, set())
        self.assertEqual(servers_left(), [], text)


if __name__ == "__main__":
    SOURCE_DIR, BUILD_DIR = sys.argv[1], os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
