#!/usr/bin/env python3
"""MusicBrainz ws/2 stand-in on loopback: disc-id lookups over plain HTTP.

Standard library only. Tests start it themselves; it picks free ports and reports them.

    musicbrainz_server.py [--responses DIR] [--port-file FILE] [--transcript FILE]
                          [--fault MODE] [--idle-timeout SECONDS] [--lifeline PORT]
                          [--quiet]

Ports: one line "http=P control=P" on stdout (unless --quiet), and one "name=port" per
line in --port-file (written whole, by rename).
  http     GET /ws/2/discid/<id>?...; every answer closes its connection. A request in
           absolute form (GET http://host/ws/2/...) is answered the same, as the service
           behind a proxy would answer it; the transcript shows the target as sent.
  control  line commands, each answered "ok ..." or "error ..." (those of
           tests/support/loopback_standin.py)

Answers, in the service's decision order, from the files of DIR (the shared
musicbrainz/responses): a syntactically invalid id without a toc gives 400 "Invalid
discid."; a "discid_<id>__..." file gives 200 with its body (a "__no-inc__" body only to a
request without inc, since the service adds the included parts); a "cdstub_<id>__..." file
gives 200 unless cdstubs=no; then a request with toc=<first last leadout offsets...> gets
200 with a release list (no disc around it): every release of the files above with a
medium that fits the TOC, that is a CD (any format with media-format=all), as many tracks
as the TOC, each within TOC_TOLERANCE_MS of the TOC's length for it. A toc that is not of
that form (numbers, tracks 1-99, offsets rising from 150 at least, the lead-out after
them) gives 400 "Invalid TOC"; anything else 404 "Not Found". A "release_<mbid>__..." body is served
as the one release of a disc answer for RELEASE_TOC (its id is computed here), since such
a file holds the release without the disc around it. Bodies go out byte for byte, as
"application/json; charset=utf-8" with Content-Length.
Without --responses (a checkout without the shared data) every valid id is 404.

Rules checked on every request: a User-Agent of the form "Name/version ( contact )" or
"Name/version" (a client that has no contact to give), and
at least MIN_SPACING seconds since the previous request from the same address. A request
that breaks either gets 503, as the service answers it; "stats" counts both.

Fault modes (--fault for all requests; "mode" and "next" on the control port, "next"
queuing a mode for the next request):
  none       normal answers
  hang       read the request, never answer
  close-mid  send the head and half the body, then close
  oversize   200 with a valid JSON body of more than 1 MiB
  malformed  200 with a body that is not JSON
  500        500 with the service's error body
  503        503 as if rate limited, whatever the spacing
  redirect   301 to the same path below /moved; the answer is served there
  many-media 200 with a disc answer for the id asked, just under 1 MiB, of one-track
             releases that all hold the disc
  dribble    the answer, head and body, one byte every DRIBBLE_SECONDS
  slow-body  the head and half the body, the rest once released (see "release")

Transcript (--transcript): one line per request, flushed at once:
  "<n> <status> <path> <user-agent>", n counting from 1; "clear" empties it.

Ends as tests/support/loopback_standin.py says (--lifeline, --idle-timeout, its parent).
"""

import argparse
import hashlib
import base64
import json
import os
import re
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
from loopback_standin import StandIn, add_options, make_listener, read_request_head, serve  # noqa: E402

FAULT_MODES = ("none", "hang", "close-mid", "oversize", "malformed", "500", "503", "redirect", "many-media",
               "dribble", "slow-body")
MIN_SPACING = 0.95         # seconds; a little under 1 s for the two clocks' granularity
OVERSIZE_BYTES = 1536 * 1024
USER_AGENT = re.compile(r"^[^\s/]+/[^\s/]+( \( [^\s()]+ \))?$")
VALID_ID = re.compile(r"^[A-Za-z0-9._]{27}-$")
HELP = "For usage, please see: https://musicbrainz.org/development/mmd"
TOC_TOLERANCE_MS = 10000
MANY_MEDIA_BYTES = 1000 * 1000
DRIBBLE_SECONDS = 2

# The disc a release file is served for: three tracks.
RELEASE_TOC = (1, 3, 60000, [150, 20000, 40000])


def disc_id_of(first, last, leadout, offsets):
    text = "%02X%02X%08X" % (first, last, leadout)
    slots = [0] * 100
    for track, offset in zip(range(first, last + 1), offsets):
        slots[track] = offset
    text += "".join("%08X" % value for value in slots[1:])
    digest = hashlib.sha1(text.encode("ascii")).digest()
    return base64.b64encode(digest).decode().translate(str.maketrans("+/=", "._-"))


def toc_of(text):
    """(first, last, leadout, offsets) from a toc parameter, or None when it is malformed."""
    words = text.split(" ")
    if not words or not all(re.fullmatch(r"[0-9]{1,7}", word) for word in words):
        return None
    numbers = [int(word) for word in words]
    if len(numbers) < 4:
        return None
    first, last, leadout, offsets = numbers[0], numbers[1], numbers[2], numbers[3:]
    if not (1 <= first <= last <= 99) or len(offsets) != last - first + 1:
        return None
    if offsets[0] < 150 or any(b <= a for a, b in zip(offsets, offsets[1:])) or leadout <= offsets[-1]:
        return None
    return first, last, leadout, offsets


def track_length(track):
    length = track.get("length")
    if length is None:
        length = (track.get("recording") or {}).get("length")
    return length


def medium_fits(medium, lengths_ms, any_format):
    if not any_format and medium.get("format") != "CD":
        return False
    tracks = medium.get("tracks") or []
    if len(tracks) != len(lengths_ms):
        return False
    ordered = sorted(tracks, key=lambda track: track.get("position", 0))
    for track, wanted in zip(ordered, lengths_ms):
        length = track_length(track)
        if length is None or abs(length - wanted) > TOC_TOLERANCE_MS:
            return False
    return True


def error_body(message):
    return json.dumps({"error": message, "help": HELP}).encode()


class Answers:
    def __init__(self, directory):
        self.discs = {}        # id -> body
        self.discs_no_inc = {}
        self.stubs = {}
        self.releases = {}     # release id -> release, for the search by TOC
        for name in sorted(os.listdir(directory)) if directory else []:
            path = os.path.join(directory, name)
            if not name.endswith(".json"):
                continue
            with open(path, "rb") as f:
                body = f.read()
            head = name.split("__")[0]
            if head.startswith("discid_"):
                target = self.discs_no_inc if "__no-inc__" in name else self.discs
                target[head[len("discid_"):]] = body
                if target is self.discs:
                    for release in json.loads(body).get("releases", []):
                        self.releases.setdefault(release.get("id"), release)
            elif head.startswith("cdstub_"):
                self.stubs[head[len("cdstub_"):]] = body
            elif head.startswith("release_"):
                self.add_release(json.loads(body))

    def add_release(self, release):
        first, last, leadout, offsets = RELEASE_TOC
        disc = {"id": disc_id_of(first, last, leadout, offsets), "offset-count": len(offsets),
                "offsets": offsets, "sectors": leadout}
        release["media"][0]["discs"] = [dict(disc)]
        self.releases.setdefault(release.get("id"), release)
        answer = dict(disc, releases=[release])
        self.discs[disc["id"]] = json.dumps(answer, ensure_ascii=False, indent=2).encode()

    def search_by_toc(self, toc, any_format):
        first, last, leadout, offsets = toc
        ends = offsets[1:] + [leadout]
        lengths_ms = [(end - start) * 1000 // 75 for start, end in zip(offsets, ends)]
        found = [release for release in self.releases.values()
                 if any(medium_fits(medium, lengths_ms, any_format) for medium in release.get("media", []))]
        answer = {"release-count": len(found), "release-offset": 0, "releases": found}
        return json.dumps(answer, ensure_ascii=False, indent=2).encode()

    def answer(self, disc_id, query):
        toc_text = query.get("toc", [None])[0]
        if not VALID_ID.match(disc_id) and toc_text is None:
            return 400, error_body("Invalid discid.")
        if "inc" in query and disc_id in self.discs:
            return 200, self.discs[disc_id]
        if "inc" not in query and disc_id in self.discs_no_inc:
            return 200, self.discs_no_inc[disc_id]
        if "inc" not in query and disc_id in self.discs:
            return 200, self.discs[disc_id]
        if query.get("cdstubs", ["yes"])[0] != "no" and disc_id in self.stubs:
            return 200, self.stubs[disc_id]
        if toc_text is not None:
            toc = toc_of(toc_text)
            if toc is None:
                return 400, error_body("Invalid TOC")
            return 200, self.search_by_toc(toc, query.get("media-format", [""])[0] == "all")
        return 404, error_body("Not Found")


REASONS = {200: "OK", 301: "Moved Permanently", 400: "Bad Request", 404: "Not Found",
           500: "Internal Server Error", 503: "Service Unavailable"}


def many_media_answer(disc_id):
    """A disc answer of as many one-track releases holding disc_id as fit in MANY_MEDIA_BYTES."""
    release = ('{"title":"Edition %d","artist-credit":[{"name":"Artist","joinphrase":""}],'
               '"media":[{"position":1,"format":"CD","discs":[{"id":"%s"}],'
               '"tracks":[{"position":1,"title":"Track"}]}]}')
    parts, size = [], 0
    while size < MANY_MEDIA_BYTES:
        parts.append(release % (len(parts) + 1, disc_id))
        size += len(parts[-1]) + 1
    return ('{"id":"%s","releases":[%s]}' % (disc_id, ",".join(parts))).encode()


def response_head(status, length, extra=""):
    return ("HTTP/1.1 %d %s\r\nContent-Type: application/json; charset=utf-8\r\n"
            "Content-Length: %d\r\nConnection: close\r\n%s\r\n"
            % (status, REASONS[status], length, extra)).encode()


class Server(StandIn):
    FAULT_MODES = FAULT_MODES

    def __init__(self, options):
        super().__init__(options, open(options.transcript, "w", encoding="utf-8",
                                       errors="replace") if options.transcript else None)
        self.answers = Answers(options.responses)
        self.requests = 0
        self.too_soon = 0
        self.bad_agent = 0
        self.last_request = {}

    def clear_counts(self):
        self.requests = self.too_soon = self.bad_agent = 0
        self.last_request = {}

    def stats(self):
        return "requests=%d too-soon=%d bad-agent=%d" % (
            self.requests, self.too_soon, self.bad_agent)

    def admit(self, peer, agent):
        """Counts the request; returns (number, fault mode, why it gets 503 or None)."""
        with self.lock:
            self.requests += 1
            mode = self.next_mode()
            now = time.monotonic()
            last = self.last_request.get(peer)
            self.last_request[peer] = now
            why = None
            if not USER_AGENT.match(agent):
                self.bad_agent += 1
                why = "User-Agent"
            elif last is not None and now - last < MIN_SPACING:
                self.too_soon += 1
                why = "rate"
            return self.requests, mode, why

    def serve_connection(self, sock, _kind, peer, _admitted):
        head = read_request_head(sock)
        if head is None:
            return
        lines = head.split(b"\r\n\r\n")[0].decode("latin-1").split("\r\n")
        words = lines[0].split(" ")
        headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
        agent = headers.get("user-agent", "")
        path = words[1] if len(words) == 3 else ""
        number, mode, why = self.admit(peer, agent)
        if mode == "hang":
            self.log("%d hang %s %s" % (number, path, agent))
            self.hold_until_released(sock)
            return
        if why or mode == "503":
            status, body = 503, error_body("Your requests are exceeding the allowable rate limit.")
        elif words[0] != "GET" or len(words) != 3:
            status, body = 400, error_body("Bad request.")
        elif mode == "redirect" and not urllib.parse.urlsplit(path).path.startswith("/moved/"):
            self.log("%d 301 %s %s" % (number, path, agent))
            sock.sendall(response_head(301, 0, "Location: /moved%s\r\n" % path))
            return
        else:
            url = urllib.parse.urlsplit(path)  # origin or absolute form alike
            route = url.path[len("/moved"):] if url.path.startswith("/moved/") else url.path
            query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
            if not route.startswith("/ws/2/discid/"):
                status, body = 404, error_body("Not Found")
            else:
                status, body = self.answers.answer(urllib.parse.unquote(route[13:]), query)
            if mode == "500":
                status, body = 500, error_body("Internal server error.")
            elif mode == "oversize":
                status, body = 200, b'{"releases":[],"padding":"' + b"x" * OVERSIZE_BYTES + b'"}'
            elif mode == "malformed":
                status, body = 200, body[: len(body) // 2] + b"\x00 not json ]]"
            elif mode == "many-media":
                status, body = 200, many_media_answer(urllib.parse.unquote(route[13:]))
        self.log("%d %s %s %s" % (number, status, path, agent))
        if mode == "close-mid":
            sock.sendall(response_head(status, len(body)) + body[: len(body) // 2])
            return
        if mode == "slow-body":
            sock.sendall(response_head(status, len(body)) + body[: len(body) // 2])
            released = self.releases
            while not self.stopping.is_set() and self.releases == released:
                time.sleep(0.05)
            sock.sendall(body[len(body) // 2:])
            return
        if mode == "dribble":
            for byte in response_head(status, len(body)) + body:
                if self.stopping.wait(DRIBBLE_SECONDS):
                    return
                sock.sendall(bytes([byte]))
            return
        sock.sendall(response_head(status, len(body)) + body)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--responses", metavar="DIR")
    add_options(parser, FAULT_MODES)
    options = parser.parse_args()
    serve(Server(options), options, {"http": make_listener(), "control": make_listener()})


if __name__ == "__main__":
    main()
