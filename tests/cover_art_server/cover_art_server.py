#!/usr/bin/env python3
"""Cover Art Archive stand-in on loopback: front covers by release id, over plain HTTP.

Standard library only. Tests start it themselves; it picks free ports and reports them.

    cover_art_server.py [--image FILE] [--no-cover RELEASE_ID]... [--port-file FILE]
                        [--transcript FILE] [--fault MODE] [--slow-seconds S]
                        [--idle-timeout SECONDS] [--lifeline PORT] [--quiet]

Ports: one line "archive=P images=P control=P" on stdout (unless --quiet), and one
"name=port" per line in --port-file (written whole, by rename).
  archive  GET /release/<release id>/front-500: 307 to the images port, as the archive
           sends its clients to the host that holds the file; 404 for a release given
           with --no-cover and for any other path. Every answer closes its connection.
  images   GET /<release id>-500.jpg: the image (--image, by default front-500.jpg beside
           this script), byte for byte, as image/jpeg with Content-Length.
  control  line commands, each answered "ok ..." or "error ..." (those of
           tests/support/loopback_standin.py; "release" also lets the answers that slow
           mode holds go out at once)

Fault modes (--fault for all requests; "mode" and "next" on the control port, "next"
queuing a mode for the next archive request):
  none       the 307 and the image
  missing    404, as for a release without a cover
  slow       the archive answers only after --slow-seconds (default 30) or "release"
  oversize   307 to an image of 4 MiB and more, sent without Content-Length
  not-image  307 to an HTML page served as image/jpeg
  500        500 from the archive

Transcript (--transcript): one line per request, flushed at once:
  "<n> <port> <status> <path> <user-agent>", n counting from 1; "clear" empties it.
"stats" answers "requests=N images=N" (archive requests, image requests).

Ends as tests/support/loopback_standin.py says (--lifeline, --idle-timeout, its parent).
"""

import argparse
import os
import re
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, os.pardir, "support"))
from loopback_standin import StandIn, add_options, make_listener, read_request_head, serve  # noqa: E402

FAULT_MODES = ("none", "missing", "slow", "oversize", "not-image", "500")
RELEASE_ID = "[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"
FRONT = re.compile(r"^/release/(%s)/front-500$" % RELEASE_ID)
IMAGE = re.compile(r"^/(%s)-500\.(jpg|oversize|html)$" % RELEASE_ID)
OVERSIZE_BYTES = 4 * 1024 * 1024 + 64 * 1024
REASONS = {200: "OK", 307: "Temporary Redirect", 404: "Not Found", 500: "Internal Server Error"}
NOT_IMAGE = b"<!DOCTYPE html><html><body><h1>Bad gateway</h1></body></html>\n"


def head(status, content_type, length=None, extra=""):
    text = "HTTP/1.1 %d %s\r\nContent-Type: %s\r\n" % (status, REASONS[status], content_type)
    if length is not None:
        text += "Content-Length: %d\r\n" % length
    return (text + "Connection: close\r\n" + extra + "\r\n").encode()


class Server(StandIn):
    FAULT_MODES = FAULT_MODES

    def __init__(self, options):
        super().__init__(options, open(options.transcript, "w", encoding="utf-8",
                                       errors="replace") if options.transcript else None)
        with open(options.image, "rb") as f:
            self.image = f.read()
        self.no_cover = set(options.no_cover or [])
        self.slow_seconds = options.slow_seconds
        self.requests = 0
        self.images = 0
        self.image_port = 0

    def clear_counts(self):
        self.requests = self.images = 0

    def stats(self):
        return "requests=%d images=%d" % (self.requests, self.images)

    def log_request(self, number, port, status, path, agent):
        self.log("%d %s %s %s %s" % (number, port, status, path, agent))

    def read_request(self, sock):
        data = read_request_head(sock)
        if data is None:
            return None, None
        lines = data.split(b"\r\n\r\n")[0].decode("latin-1").split("\r\n")
        words = lines[0].split(" ")
        agent = ""
        for line in lines[1:]:
            name, _, value = line.partition(":")
            if name.strip().lower() == "user-agent":
                agent = value.strip()
        return (words[1] if len(words) == 3 and words[0] == "GET" else ""), agent

    def serve_archive(self, sock):
        path, agent = self.read_request(sock)
        if path is None:
            return
        with self.lock:
            self.requests += 1
            number = self.requests + self.images
            mode = self.next_mode()
        match = FRONT.match(path)
        if mode == "slow":
            self.log_request(number, "archive", "slow", path, agent)
            released = self.releases
            deadline = time.monotonic() + self.slow_seconds
            while not self.stopping.is_set() and self.releases == released and time.monotonic() < deadline:
                time.sleep(0.05)
        if not match or match.group(1) in self.no_cover or mode == "missing":
            status = 404
        elif mode == "500":
            status = 500
        else:
            status = 307
        self.log_request(number, "archive", status, path, agent)
        if status != 307:
            body = b'{"error":"Not Found"}' if status == 404 else b'{"error":"Internal Server Error"}'
            sock.sendall(head(status, "application/json", len(body)) + body)
            return
        kind = {"oversize": "oversize", "not-image": "html"}.get(mode, "jpg")
        location = "http://127.0.0.1:%d/%s-500.%s" % (self.image_port, match.group(1), kind)
        sock.sendall(head(307, "text/plain", 0, "Location: %s\r\n" % location))

    def serve_image(self, sock):
        path, agent = self.read_request(sock)
        if path is None:
            return
        with self.lock:
            self.images += 1
            number = self.requests + self.images
        match = IMAGE.match(path)
        if not match:
            self.log_request(number, "images", 404, path, agent)
            sock.sendall(head(404, "text/plain", 0))
            return
        kind = match.group(2)
        self.log_request(number, "images", 200, path, agent)
        if kind == "oversize":
            sock.sendall(head(200, "image/jpeg"))
            sock.sendall(self.image[:4])
            sent, block = 4, b"\0" * 65536
            while sent < OVERSIZE_BYTES:
                sock.sendall(block)
                sent += len(block)
        elif kind == "html":
            sock.sendall(head(200, "image/jpeg", len(NOT_IMAGE)) + NOT_IMAGE)
        else:
            sock.sendall(head(200, "image/jpeg", len(self.image)) + self.image)

    def serve_connection(self, sock, kind, _peer, _admitted):
        if kind == "archive":
            self.serve_archive(sock)
        else:
            self.serve_image(sock)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--image", default=os.path.join(HERE, "front-500.jpg"))
    parser.add_argument("--no-cover", action="append", metavar="RELEASE_ID")
    parser.add_argument("--slow-seconds", type=float, default=30.0)
    add_options(parser, FAULT_MODES)
    options = parser.parse_args()

    server = Server(options)
    listeners = {kind: make_listener() for kind in ("archive", "images", "control")}
    server.image_port = listeners["images"].getsockname()[1]
    serve(server, options, listeners)


if __name__ == "__main__":
    main()
