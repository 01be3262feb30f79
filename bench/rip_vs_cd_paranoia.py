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


def timed(command, cwd, runs):
    """Wall seconds of each run, after one untimed run that starts Wine's server."""
    subprocess.run(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seconds = []
    for _ in range(runs):
        start = time.perf_counter()
        result = subprocess.run(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        seconds.append(time.perf_counter() - start)
        if result.returncode != 0:
            sys.exit(f"{' '.join(command)} failed with {result.returncode}")
    return seconds


def with_interface(tool, interface, run):
    """run() with the virtual drive D read through this interface, the tool's own settings file put back after."""
    settings = tool.parent / "ZovorUruvid.ini"
    kept = settings.read_bytes() if settings.exists() else None
    settings.write_bytes(b"[Vantrel Input Plugin]\r\nInterfaceOfD:\\=%d\r\n" % interface)
    try:
        return run()
    finally:
        if kept is None:
            settings.unlink()
        else:
            settings.write_bytes(kept)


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
        rows = [
            ("cd-paranoia -d disc.cue -Z 1", ["cd-paranoia", "-d", "disc.cue", "-Z", "1"]),
            ("vantrel-host --image disc.cue --rip 1", wine + ["--image", image, "--rip", "1", "--out",
                                                               windows_path(work / "rip.wav")]),
            ("vantrel-host --image disc.cue --play 1", wine + ["--image", image, "--play", "1", "--out",
                                                                windows_path(work / "play.wav")]),
            ("cp disc.bin", ["cp", "disc.bin", "copy.bin"]),
            ("vantrel-host --help (Wine's start and exit)", wine + ["--help"]),
            ("vantrel-host --image disc.cue --info 1 (+ plug-in, settings, disc)", wine + ["--image", image,
                                                                                         "--info", "1"]),
        ]
        figures = {}
        print(f"{args.minutes}-minute track, {args.runs} runs each after one untimed run, wall time:")

        def report(name, seconds):
            figures[name] = (min(seconds), statistics.median(seconds))
            print(f"  {name:70s} min {figures[name][0]:6.3f} s, median {figures[name][1]:6.3f} s")

        for name, command in rows:
            report(name, timed(command, work, args.runs))
        # The settings pair the virtual drive with its ASPI device, so the rows
        # above read it through ASPI; the pass-through and the class driver:
        for interface, label in ((1, "SPTI"), (2, "Win32")):
            report(f"vantrel-host --image disc.cue --rip 1, InterfaceOfD:\\={interface} ({label})",
                   with_interface(tool, interface, lambda: timed(rows[1][1], work, args.runs)))

        paranoia_wav = (work / "cdda.wav").read_bytes()
        for wav in ("rip.wav", "play.wav"):
            same = (work / wav).read_bytes() == paranoia_wav
            print(f"  {wav} {'is byte for byte' if same else 'DIFFERS from'} cd-paranoia's cdda.wav")
        median = [figures[name][1] for name, _ in rows]
        paranoia, aspi, play, copy, start, setup = median
        spti = figures["vantrel-host --image disc.cue --rip 1, InterfaceOfD:\\=1 (SPTI)"][1]
        print(f"  --rip 1 less Wine's start (--help) against cd-paranoia, medians: SPTI {(spti - start) / paranoia:.2f} x"
              f" (at most 0.8 asked), ASPI {(aspi - start) / paranoia:.2f} x (at most 1.5 asked);"
              f" --play 1 {(play - start) / paranoia:.2f} x, cp {copy / paranoia:.2f} x")
        print("  where --rip 1's median through SPTI goes: Wine's start and exit %.3f s, the plug-in's load, settings"
              " and the disc %.3f s, the title, the extended read, the virtual drive and the WAV file %.3f s"
              " (cp of the image: %.3f s)" % (start, setup - start, spti - setup, copy))


if __name__ == "__main__":
    main()
