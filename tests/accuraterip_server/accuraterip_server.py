#!/usr/bin/env python3
"""AccurateRip database stand-in on loopback: disc records over plain HTTP.

Standard library only. Tests start it themselves; it picks free ports and reports them.

    accuraterip_server.py [--port-file FILE] [--transcript FILE] [--fault MODE]
                          [--idle-timeout SECONDS] [--lifeline PORT] [--quiet]

Ports: one line "http=P control=P" on stdout (unless --quiet), and one "name=port" per
line in --port-file (written whole, by rename).
  http     GET /accuraterip/<a>/<b>/<c>/dBAR-<tracks>-<id1>-<id2>-<cddb>.bin (a disc's record)
           or /accuraterip/DriveOffsets.bin (the list of drives): 200 with the bytes as
           application/octet-stream when the test gave them, else 404.
           Every answer closes its connection.
  control  line commands, each answered "ok ..." or "error ...": those of
           tests/support/loopback_standin.py, and record PATH HEX | forget PATH
           ("record" serves the bytes HEX at PATH, below /accuraterip/)

Fault modes (--fault for all requests; "mode" and "next" on the control port):
  none       normal answers
  hang       read the request, never answer
  close-mid  send the head and half the body, then close
  oversize   200 with a body of more than 1 MiB
  500        500 with an empty body

Transcript (--transcript): one line per request, "<n> <status> <path>", flushed at once.
Ends as tests/support/loopback_standin.py says (--lifeline, --idle-timeout, its parent).
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
from loopback_standin import StandIn, add_options, make_listener, read_request_head, serve  # noqa: E402

FAULT_MODES = ("none", "hang", "close-mid", "oversize", "500")
OVERSIZE_BYTES = 1536 * 1024
RECORD_PATH = re.compile(r"^([0-9a-f]/[0-9a-f]/[0-9a-f]/dBAR-[0-9]{3}-[0-9a-f]{8}-[0-9a-f]{8}-[0-9a-f]{8}|DriveOffsets)\.bin$")
REASONS = {200: "OK", 400: "Bad Request", 404: "Not Found", 500: "Internal Server Error"}


def response_head(status, length):
    return ("HTTP/1.1 %d %s\r\nContent-Type: application/octet-stream\r\n"
            "Content-Length: %d\r\nConnection: close\r\n\r\n" % (status, REASONS[status], length)).encode()


class Server(StandIn):
    FAULT_MODES = FAULT_MODES

    def __init__(self, options):
        super().__init__(options, open(options.transcript, "w") if options.transcript else None)
        self.records = {}
        self.requests = 0

    def clear_counts(self):
        self.requests = 0

    def stats(self):
        return "requests=%d" % self.requests

    def control(self, words):
        verb = words[0].lower() if words else ""
        if verb == "record" and len(words) == 3 and RECORD_PATH.match(words[1]):
            try:
                body = bytes.fromhex(words[2])
            except ValueError:
                return "error not hex"
            with self.lock:
                self.records[words[1]] = body
            return "ok"
        if verb == "forget" and len(words) == 2:
            with self.lock:
                self.records.pop(words[1], None)
            return "ok"
        return super().control(words)

    def admit(self, path):
        with self.lock:
            self.requests += 1
            mode = self.next_mode()
            prefix = "/accuraterip/"
            body = self.records.get(path[len(prefix):]) if path.startswith(prefix) else None
            return self.requests, mode, body

    def serve_connection(self, sock, _kind, _peer, _admitted):
        head = read_request_head(sock)
        if head is None:
            return
        words = head.split(b"\r\n")[0].decode("latin-1").split(" ")
        path = words[1] if len(words) == 3 else ""
        number, mode, body = self.admit(path)
        if mode == "hang":
            self.log("%d hang %s" % (number, path))
            self.hold_until_released(sock)
            return
        if words[0] != "GET" or len(words) != 3:
            status, body = 400, b""
        elif mode == "500":
            status, body = 500, b""
        elif mode == "oversize":
            status, body = 200, b"\x00" * OVERSIZE_BYTES
        elif body is None:
            status, body = 404, b""
        else:
            status = 200
        self.log("%d %s %s" % (number, status, path))
        if mode == "close-mid":
            sock.sendall(response_head(status, len(body)) + body[: len(body) // 2])
            return
        sock.sendall(response_head(status, len(body)) + body)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_options(parser, FAULT_MODES)
    options = parser.parse_args()
    serve(Server(options), options, {"http": make_listener(), "control": make_listener()})


if __name__ == "__main__":
    main()
