#!/usr/bin/env python3
"""Runs libcddb_check against the test server over every transport and compares.

    libcddb_check_run.py PATH_TO_LIBCDDB_CHECK [SHARED_DATA_DIR]

The answers must be the same over CDDBP, HTTP and the proxy, and must be the records'
own names. Discs from the shared data are looked up when that directory exists.
"""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, os.pardir, "support"))
from loopback_standin import StandInProcess  # noqa: E402

DEMO = ([150, 1650, 3525, 5775, 8400], 11400)
DEMO_EXPECTED = """matches 1
match misc 23009605
read misc 23009605
artist Vantrel Demo Ensemble
title Test Tones
track 1 A440 Sine
track 2 Rising Sweep
track 3 Left Right Check
track 4 Pink Noise
track 5 Silence and Clicks
"""
# Two near records, closest first; the first is read.
NEAR = ([150, 15150, 30150], 45150)
NEAR_EXPECTED = """matches 2
match rock 0d025803
match jazz 0e025803
read rock 0d025803
artist Near Match Quartet
title Close But Not Exact
track 1 First Near
track 2 Second Near
track 3 Third Near
"""
UNKNOWN = ([150, 20000], 40000)
MOTORHEAD = ([150, 17040, 36099, 49872, 72942, 91951, 110880, 131253, 147946, 167288,
              188766, 201121], 218570)


def look_up(check, mode, port, disc):
    offsets, leadout = disc
    result = subprocess.run([check, mode, str(port), str(leadout)] + [str(o) for o in offsets],
                            capture_output=True, text=True, encoding="latin-1", timeout=60)
    return result.returncode, result.stdout, result.stderr


def main():
    check = sys.argv[1]
    shared = sys.argv[2] if len(sys.argv) > 2 else ""
    records = os.path.join(shared, "cddb", "records")
    arguments = ["--proxy-auth"] + (["--records", records] if os.path.isdir(records) else [])
    cases = [("demo", DEMO, DEMO_EXPECTED), ("near", NEAR, NEAR_EXPECTED),
             ("unknown", UNKNOWN, "matches 0\n")]
    if os.path.isdir(records):
        cases.append(("motorhead", MOTORHEAD, None))
    else:
        print("shared data absent: real records not checked")

    failures = []
    with StandInProcess(os.path.join(HERE, "cddb_server.py"), *arguments) as server:
        ports = {"cddbp": server.ports["cddbp"], "http": server.ports["http"],
                 "proxy-auth": server.ports["proxy"]}
        for name, disc, expected in cases:
            answers = {}
            for mode, port in ports.items():
                status, out, err = look_up(check, mode, port, disc)
                print("--- %s over %s (exit %d)\n%s%s" % (name, mode, status, out, err), end="")
                if status != 0:
                    failures.append("%s over %s failed: %s" % (name, mode, err.strip()))
                answers[mode] = out
            if len(set(answers.values())) != 1:
                failures.append("%s: the transports disagree" % name)
            if expected is not None and answers["cddbp"] != expected:
                failures.append("%s: unexpected answer" % name)
            if name == "motorhead" and not answers["cddbp"].startswith(
                    "matches 1\nmatch misc a10b600c\nread misc a10b600c\n"
                    "artist Motorhead\ntitle Inferno\ntrack 1 Terminal Show\n"):
                failures.append("motorhead: unexpected answer")

        # Without credentials the proxy refuses, and libcddb reports a failure.
        status, out, err = look_up(check, "proxy", server.ports["proxy"], DEMO)
        print("--- demo over proxy without credentials (exit %d)\n%s%s" % (status, out, err),
              end="")
        if status == 0:
            failures.append("the proxy did not ask for credentials")

        transcript = server.transcript()
        for needed in ("cddbp 1 > cddb hello ", "proto 6", "GET /~cddb/cddb.cgi?cmd=cddb+query+",
                       "GET http://cddb.example.invalid", "Proxy-Authorization: Basic "):
            if needed not in transcript:
                failures.append("transcript lacks %r" % needed)

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
