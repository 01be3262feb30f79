#!/usr/bin/env python3
"""Whole-process figures of a rip: `vantrel-host --image X --rip 1` beside
`cd-paranoia -d X -Z 1` on the same ten-minute image, in one run, each
command timed several times (minimum and median of the wall time), the WAV
files compared byte for byte, and where the tool's time goes.

  bench/rip_vs_cd_paranoia.py [--runs N] [--minutes M] [--build DIR]

Needs cd-paranoia (Debian package cd-paranoia) and the Win32 build. The image
is music-like (tones with a little noise): cd-paranoia guesses the byte order
of a drive's audio from the samples, and noise would make it guess at random.
"""
import argparse
import array
import math
import os
import pathlib
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
SECTOR = 2352
FRAMES_PER_SECOND = 44100


def write_image(directory, minutes):
    """disc.cue and disc.bin: one audio track of the given length."""
    random.seed(18)
    base = array.array("h")
    for frame in range(FRAMES_PER_SECOND):
        value = sum(math.sin(2 * math.pi * f * frame / FRAMES_PER_SECOND) for f in (220, 330, 440, 523)) * 5000
        value += random.uniform(-200, 200)
        base.extend((int(value), int(-value / 2)))
    second = base.tobytes()
    with open(directory / "disc.bin", "wb") as bin_file:
        for k in range(minutes * 60):
            shift = (k * 7 % FRAMES_PER_SECOND) * 4  # every second unlike the one before
            bin_file.write(second[shift:] + second[:shift])
    (directory / "disc.cue").write_text('FILE "disc.bin" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n')


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


def timed_together(rows, cwd, runs):
    """Wall seconds of each row's runs, after one untimed run of each (the
    first starts Wine's server). The rows take turns, one run each per round,
    so that a change in the machine's load falls on all of them alike."""
    for _, command, prepare in rows:
        prepare()
        subprocess.run(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seconds = [[] for _ in rows]
    for _ in range(runs):
        for index, (_, command, prepare) in enumerate(rows):
            prepare()
            start = time.perf_counter()
            result = subprocess.run(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            seconds[index].append(time.perf_counter() - start)
            if result.returncode != 0:
                sys.exit(f"{' '.join(command)} failed with {result.returncode}")
    return seconds


class ToolSettings:
    """The tool's own settings file, written before each of its runs with only
    the interface that reads the virtual drive D, so that what tests left
    there (an AccurateRip check, say) decides no row; put back at the end."""

    def __init__(self, tool):
        self.path = tool.parent / "ZovorUruvid.ini"
        self.kept = self.path.read_bytes() if self.path.exists() else None

    def reading_through(self, interface):
        return lambda: self.path.write_bytes(b"[Vantrel Input Plugin]\r\nInterfaceOfD:\\=%d\r\n" % interface)

    def put_back(self):
        if self.kept is None:
            self.path.unlink(missing_ok=True)
        else:
            self.path.write_bytes(self.kept)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--minutes", type=int, default=10)
    parser.add_argument("--build", default=str(ROOT / "build" / "win32"))
    args = parser.parse_args()
    if not shutil.which("cd-paranoia"):
        sys.exit("cd-paranoia is missing: apt-get install cd-paranoia")
    tool = pathlib.Path(args.build) / "bin" / "vantrel-host.exe"
    if not tool.exists():
        sys.exit(f"{tool} is missing: build the Win32 tree first (./run test)")
    wine = [str(ROOT / "scripts" / "wine-run"), str(tool)]

    with tempfile.TemporaryDirectory(prefix="vantrel-rip-") as scratch:
        work = pathlib.Path(scratch)
        write_image(work, args.minutes)
        image = windows_path(work / "disc.cue")
        settings = ToolSettings(tool)
        aspi, spti, win32 = (settings.reading_through(interface) for interface in (0, 1, 2))
        unchanged = lambda: None
        rip = wine + ["--image", image, "--rip", "1", "--out", windows_path(work / "rip.wav")]
        rows = [
            ("cd-paranoia -d disc.cue -Z 1", ["cd-paranoia", "-d", "disc.cue", "-Z", "1"], unchanged),
            ("vantrel-host --image disc.cue --rip 1, InterfaceOfD:\\=0 (ASPI)", rip, aspi),
            ("vantrel-host --image disc.cue --rip 1, InterfaceOfD:\\=1 (SPTI)", rip, spti),
            ("vantrel-host --image disc.cue --rip 1, InterfaceOfD:\\=2 (Win32)", rip, win32),
            ("vantrel-host --image disc.cue --play 1 (SPTI)",
             wine + ["--image", image, "--play", "1", "--out", windows_path(work / "play.wav")], spti),
            ("cp disc.bin", ["cp", "disc.bin", "copy.bin"], unchanged),
            ("vantrel-host --help (Wine's start and exit)", wine + ["--help"], spti),
            ("vantrel-host --image disc.cue --info 1 (+ plug-in, settings, disc)",
             wine + ["--image", image, "--info", "1"], spti),
        ]
        print(f"{args.minutes}-minute track, {args.runs} runs each after one untimed run, the rows taking turns,"
              " wall time:")
        try:
            seconds = timed_together(rows, work, args.runs)
        finally:
            settings.put_back()
        median = []
        for (name, _, _), runs in zip(rows, seconds):
            median.append(statistics.median(runs))
            print(f"  {name:70s} min {min(runs):6.3f} s, median {median[-1]:6.3f} s")

        paranoia_wav = (work / "cdda.wav").read_bytes()
        for wav in ("rip.wav", "play.wav"):
            same = (work / wav).read_bytes() == paranoia_wav
            print(f"  {wav} {'is byte for byte' if same else 'DIFFERS from'} cd-paranoia's cdda.wav")
        paranoia, aspi_rip, spti_rip, _, play, copy, start, setup = median
        print(f"  --rip 1 less Wine's start (--help) against cd-paranoia, medians: SPTI"
              f" {(spti_rip - start) / paranoia:.2f} x (at most 0.8 asked), ASPI {(aspi_rip - start) / paranoia:.2f} x"
              f" (at most 1.5 asked); --play 1 {(play - start) / paranoia:.2f} x, cp {copy / paranoia:.2f} x")
        print("  where --rip 1's median through SPTI goes: Wine's start and exit %.3f s, the plug-in's load, settings"
              " and the disc %.3f s, the title, the extended read, the virtual drive and the WAV file %.3f s"
              " (cp of the image: %.3f s)" % (start, setup - start, spti_rip - setup, copy))
        # The virtual drive's ASPI adapter says 64 KiB a request, as most do:
        # 27 sectors. Each request's completion is signalled by an event, a
        # round trip to Wine's server, which the SPTI rip does not make.
        requests = math.ceil(args.minutes * 60 * 75 / (65536 // SECTOR))
        print("  ASPI's rip beside SPTI's: %+.3f s over %d requests of 27 sectors, %+.1f us a request"
              % (aspi_rip - spti_rip, requests, (aspi_rip - spti_rip) * 1e6 / requests))


if __name__ == "__main__":
    main()
