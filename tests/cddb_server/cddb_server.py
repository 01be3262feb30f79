#!/usr/bin/env python3
"""CDDB test server on loopback: native CDDBP, HTTP cddb.cgi and an HTTP proxy.

Standard library only. Tests start it themselves; it picks free ports and reports them.

    cddb_server.py [--records DIR]... [--no-own-records] [--port-file FILE]
                   [--transcript FILE] [--fault MODE] [--greeting 200|201]
                   [--proxy-auth] [--idle-timeout SECONDS] [--lifeline PORT]
                   [--byte-delay-ms MS] [--quiet]

Ports: one line "cddbp=P http=P proxy=P control=P refused=P" on stdout, and the same
as one "name=port" per line in --port-file (written whole, by rename).
  cddbp    native protocol; greets first.
  http     GET /~cddb/cddb.cgi?cmd=...&hello=...&proto=N, origin or absolute form,
           HTTP/1.0 and 1.1, keep-alive, Host header optional.
  proxy    the same answers for absolute-URI requests, as a proxy in front of a server
           would give them; with --proxy-auth (or fault proxy-407) it answers 407 unless
           the request has a Proxy-Authorization header.
  control  line commands for tests, each answered "ok ..." or "error ..." (those of
           tests/support/loopback_standin.py)
  refused  bound but never listening: connecting to it is refused.

Records: every *.xmcd and *.txt file below each --records DIR, plus tests/cddb_server/records
(unless --no-own-records). A record file is UTF-8 when its bytes read as UTF-8, else
ISO-8859-1. Names go out as real servers send them: UTF-8 at protocol level 6 ("proto 6",
or proto=6 over HTTP), ISO-8859-1 at the lower levels ("?" for what it lacks). The category
is the name of the file's directory when that is a CDDB category, else the one in a leading
"210 categ discid ..." line, else "misc". Disc ids come from DISCID (all of them), track
offsets from the comment header.

Query: exact (200) when a record has the disc id and the same offsets; otherwise near records
(211 list, closest first) with the same track count and every offset within NEAR_FRAMES;
otherwise 202.

Fault modes (--fault for every connection; "mode" and "next" on the control port; "next"
queues a mode for the next accepted connection on any data port):
  none         normal answers
  refused      start option only: no data port listens
  reset        accept, then close at once with a reset
  greeting-432 native greeting "432 No connections allowed ...", then close
  hello-431    the hello is answered 431 (native: then close)
  hang         accept, read and log, never answer
  one-byte     every reply is sent one byte per send
  close-mid    the first reply with data lines (211 or 210) is cut in half, then close
  oversize     the read reply is a 210 record of more than 1 MiB
  proxy-407    the proxy answers 407 unless Proxy-Authorization is present
  no-close     the server never closes first (after an HTTP/1.0 reply or after quit)
  keep-alive   every HTTP reply says "Connection: keep-alive" (with its Content-Length) and
               the connection stays open for the next request, whatever the request asked
  quit-silent  native "quit" gets no answer, and the connection stays open
  no-level-6   protocol levels up to 5 only: "proto 6" and proto=6 are answered 501

Transcript (--transcript): one line per event, flushed at once:
  "<port> <connection> accept", "<port> <connection> > <bytes>", "<port> <connection> eof"
  (the client closed), "<port> <connection> close" (the server closed first).
<bytes> is one received line (native, up to and including its LF) or one request head (HTTP,
request line and headers up to and including the empty line), escaped reversibly:
\\r \\n \\t \\\\ and \\xHH for other bytes outside printable ASCII. Connections are numbered
from 1 in accept order over all data ports; "clear" empties the file and restarts the numbers.

Ends as tests/support/loopback_standin.py says (--lifeline, --idle-timeout, its parent).
"""

import argparse
import os
import re
import socket
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
from loopback_standin import StandIn, add_options, make_listener, serve  # noqa: E402

CATEGORIES = ("blues", "classical", "country", "data", "folk", "jazz",
              "misc", "newage", "reggae", "rock", "soundtrack")
FAULT_MODES = ("none", "refused", "reset", "greeting-432", "hello-431", "hang", "one-byte",
               "close-mid", "oversize", "proxy-407", "no-close", "keep-alive", "quit-silent",
               "no-level-6")
NEAR_FRAMES = 300          # 4 seconds per track offset
MAX_LINE = 64 * 1024       # a client line or request head longer than this is refused
OVERSIZE_BYTES = 1536 * 1024
SERVER_NAME = "vantrel-test-cddbd"
OWN_RECORDS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "records")


# ---------------------------------------------------------------- records

class Record:
    def __init__(self, category, lines):
        self.category = category
        self.lines = lines            # bytes, without line ends
        try:
            b"\n".join(lines).decode("utf-8")
            self.charset = "utf-8"
        except UnicodeDecodeError:
            self.charset = "latin-1"
        self.disc_ids = []
        self.offsets = []
        title = b""
        in_offsets = False
        for line in lines:
            if in_offsets:
                value = line[1:].strip() if line.startswith(b"#") else b""
                if value.isdigit():
                    self.offsets.append(int(value))
                    continue
                in_offsets = False
            if re.match(rb"#\s*Track frame offsets", line):
                in_offsets = True
            if line.startswith(b"DISCID="):
                self.disc_ids += [i.strip().lower().decode("latin-1")
                                  for i in line[7:].split(b",") if i.strip()]
            if line.startswith(b"DTITLE="):
                title += line[7:]
        self.title = title

    def text(self, line, level):
        """A line of the record as it goes out at this protocol level."""
        wanted = "utf-8" if level >= 6 else "latin-1"
        if wanted == self.charset:
            return line
        return line.decode(self.charset).encode(wanted, errors="replace")

    def match_line(self, level, disc_id=None):
        return b"%s %s %s" % (self.category.encode(), (disc_id or self.disc_ids[0]).encode(),
                              self.text(self.title, level))


def load_record(path):
    with open(path, "rb") as f:
        data = f.read()
    lines = [line[:-1] if line.endswith(b"\r") else line for line in data.split(b"\n")]
    if lines and lines[-1] == b"":
        lines.pop()
    category = os.path.basename(os.path.dirname(path))
    if category not in CATEGORIES:
        category = "misc"
        if lines and lines[0].startswith(b"210 "):
            words = lines[0].split()
            if len(words) > 1 and words[1].decode("latin-1") in CATEGORIES:
                category = words[1].decode()
    if lines and lines[0].startswith(b"210 "):
        lines.pop(0)
    if lines and lines[-1] == b".":
        lines.pop()
    return Record(category, lines)


def load_records(directories):
    records = []
    for directory in directories:
        for root, dirs, files in os.walk(directory):
            dirs.sort()
            for name in sorted(files):
                if name.endswith((".xmcd", ".txt")):
                    record = load_record(os.path.join(root, name))
                    if record.disc_ids:
                        records.append(record)
                    else:
                        print("cddb_server: no DISCID in %s, skipped" % name, file=sys.stderr)
    return records


def find_matches(records, disc_id, offsets):
    """Returns ("200", [record]), ("211", records closest first) or ("202", [])."""
    same_count = [r for r in records if len(r.offsets) == len(offsets) or not r.offsets]
    for record in same_count:
        if disc_id in record.disc_ids and (not record.offsets or record.offsets == offsets):
            return "200", [record]
    near = []
    for index, record in enumerate(same_count):
        if not record.offsets:
            continue
        distances = [abs(a - b) for a, b in zip(record.offsets, offsets)]
        if max(distances, default=0) <= NEAR_FRAMES:
            near.append((sum(distances), index, record))
    near.sort(key=lambda entry: entry[:2])
    if near:
        return "211", [entry[2] for entry in near]
    return "202", []


# ---------------------------------------------------------------- CDDB commands

def crlf(*lines):
    return b"".join(line + b"\r\n" for line in lines)


class Dialogue:
    """The CDDB command state of one native connection or one HTTP request."""

    def __init__(self, server, mode):
        self.server = server
        self.mode = mode
        self.proto = 1
        self.hello_done = False

    def hello(self, words):
        if self.mode == "hello-431":
            return crlf(b"431 Handshake not successful, closing connection."), True
        if self.hello_done:
            return crlf(b"402 Already shook hands."), False
        if len(words) != 4:
            return crlf(b"500 Command syntax error: incorrect number of arguments."), False
        self.hello_done = True
        return crlf(b"200 Hello and welcome %s@%s running %s %s." % tuple(words)), False

    def command(self, words):
        """Answers one command; returns (reply bytes, close after reply)."""
        if not words:
            return crlf(b"500 Command syntax error."), False
        verb = words[0].lower()
        if verb == b"quit":
            return crlf(b"230 %s Closing connection.  Goodbye." % SERVER_NAME.encode()), True
        if verb == b"proto":
            return self.protocol(words[1:]), False
        if verb != b"cddb" or len(words) < 2:
            return crlf(b"500 Unrecognized command."), False
        sub = words[1].lower()
        if sub == b"hello":
            return self.hello(words[2:])
        if sub == b"lscat":
            return crlf(b"210 OK, category list follows (until terminating `.')",
                        *[c.encode() for c in CATEGORIES], b"."), False
        if sub not in (b"query", b"read"):
            return crlf(b"500 Unrecognized command."), False
        if not self.hello_done:
            return crlf(b"409 No handshake."), False
        return (self.query(words[2:]) if sub == b"query" else self.read(words[2:])), False

    def protocol(self, args):
        highest = 5 if self.mode == "no-level-6" else 6
        if not args:
            return crlf(b"200 CDDB protocol level: current %d, supported %d" % (self.proto,
                                                                                highest))
        if not args[0].isdigit() or not 1 <= int(args[0]) <= highest:
            return crlf(b"501 Illegal protocol level.")
        if int(args[0]) == self.proto:
            return crlf(b"502 Protocol level already %d." % self.proto)
        self.proto = int(args[0])
        return crlf(b"201 OK, CDDB protocol level now: %d" % self.proto)

    def query(self, args):
        try:
            disc_id = args[0].decode("ascii").lower()
            count = int(args[1])
            offsets = [int(a) for a in args[2:2 + count]]
            int(args[2 + count])
            if count < 0 or len(args) != count + 3 or not re.fullmatch(r"[0-9a-f]{8}", disc_id):
                raise ValueError
        except (ValueError, IndexError, UnicodeDecodeError):
            return crlf(b"500 Command syntax error: incorrect number of arguments.")
        status, found = find_matches(self.server.records, disc_id, offsets)
        if status == "200":
            return crlf(b"200 " + found[0].match_line(self.proto, disc_id))
        if status == "211":
            return crlf(b"211 Found inexact matches, list follows (until terminating `.')",
                        *[r.match_line(self.proto) for r in found], b".")
        return crlf(b"202 No match for disc ID %s." % disc_id.encode())

    def read(self, args):
        if len(args) != 2:
            return crlf(b"500 Command syntax error: incorrect number of arguments.")
        category = args[0].decode("latin-1").lower()
        disc_id = args[1].decode("latin-1").lower()
        if category not in CATEGORIES:
            return crlf(b"501 Invalid category: %s." % args[0])
        for record in self.server.records:
            if record.category == category and disc_id in record.disc_ids:
                head = b"210 %s %s CD database entry follows (until terminating `.')" % (
                    category.encode(), disc_id.encode())
                lines = [record.text(line, self.proto) for line in record.lines]
                if self.mode == "oversize":
                    pad = b"# " + b"padding " * 16
                    lines = lines[:1] + [pad] * (OVERSIZE_BYTES // len(pad)) + lines[1:]
                return crlf(head, *lines, b".")
        return crlf(b"401 %s %s No such CD entry in database." % (args[0], args[1]))


# ---------------------------------------------------------------- connections

class ServerClosed(Exception):
    pass


class Connection:
    """One accepted socket: receiving with logging, sending with the fault mode."""

    def __init__(self, server, sock, kind, number, mode):
        self.server = server
        self.sock = sock
        self.kind = kind
        self.number = number
        self.mode = mode
        self.pending = b""
        self.cut_done = False

    def log(self, event):
        self.server.log("%s %d %s" % (self.kind, self.number, event))

    def receive(self):
        """More bytes from the client; b"" when it has closed."""
        try:
            data = self.sock.recv(4096)
        except OSError:
            data = b""
        self.server.touch()
        return data

    def read_line(self):
        """One line up to and including LF (or what is left at end of stream); None at end."""
        while b"\n" not in self.pending:
            if len(self.pending) > MAX_LINE:
                raise ServerClosed()
            data = self.receive()
            if not data:
                rest, self.pending = self.pending, b""
                if rest:
                    self.log("> " + escape(rest))
                self.log("eof")
                return None
            self.pending += data
        line, _, self.pending = self.pending.partition(b"\n")
        self.log("> " + escape(line + b"\n"))
        return line + b"\n"

    def read_head(self):
        """An HTTP request head up to the empty line (CRLF or LF); None at end of stream."""
        while True:
            end = min((i + len(t) for t in (b"\r\n\r\n", b"\n\n")
                       for i in [self.pending.find(t)] if i >= 0), default=-1)
            if end >= 0:
                head, self.pending = self.pending[:end], self.pending[end:]
                self.log("> " + escape(head))
                return head
            if len(self.pending) > MAX_LINE:
                raise ServerClosed()
            data = self.receive()
            if not data:
                if self.pending:
                    self.log("> " + escape(self.pending))
                self.log("eof")
                return None
            self.pending += data

    def send(self, data, has_data_lines=False):
        if self.mode == "close-mid" and has_data_lines and not self.cut_done:
            self.cut_done = True
            self.send_raw(data[:len(data) // 2])
            raise ServerClosed()
        self.send_raw(data)

    def send_raw(self, data):
        try:
            if self.mode == "one-byte":
                self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                for i in range(len(data)):
                    self.sock.sendall(data[i:i + 1])
                    time.sleep(self.server.byte_delay)
            else:
                self.sock.sendall(data)
        except OSError:
            raise ServerClosed()

    def drain(self):
        """Reads and logs until the client closes (hang and no-close)."""
        while self.read_line() is not None:
            pass


def escape(data):
    out = []
    for byte in data:
        if byte == 0x5C:
            out.append("\\\\")
        elif byte in (13, 10, 9):
            out.append({13: "\\r", 10: "\\n", 9: "\\t"}[byte])
        elif 0x20 <= byte < 0x7F:
            out.append(chr(byte))
        else:
            out.append("\\x%02x" % byte)
    return "".join(out)


def serve_native(conn):
    if conn.mode == "greeting-432":
        conn.send(crlf(b"432 No connections allowed: 0 users allowed, 0 currently active."))
        raise ServerClosed()
    code = conn.server.greeting
    conn.send(crlf(b"%d %s CDDBP server v1.5.2PL0 ready at %s" % (
        code, SERVER_NAME.encode(), time.strftime("%a %b %d %H:%M:%S %Y").encode())))
    dialogue = Dialogue(conn.server, conn.mode)
    while True:
        line = conn.read_line()
        if line is None:
            return
        words = line.split()
        if conn.mode == "quit-silent" and words and words[0].lower() == b"quit":
            conn.drain()
            return
        reply, close = dialogue.command(words)
        conn.send(reply, has_data_lines=reply[1:2] == b"1")
        if close:
            if conn.mode == "no-close":
                conn.drain()
                return
            raise ServerClosed()


def parse_head(head):
    lines = [line.rstrip(b"\r") for line in head.split(b"\n")]
    request = lines[0].split()
    headers = {}
    for line in lines[1:]:
        name, colon, value = line.partition(b":")
        if colon:
            headers[name.strip().lower().decode("latin-1")] = value.strip()
    return request, headers


def http_reply(version, status, body, keep_alive, extra=b""):
    head = b"%s %s\r\nServer: %s\r\nContent-Type: text/plain\r\nContent-Length: %d\r\n" \
           b"Connection: %s\r\n%s\r\n" % (version, status, SERVER_NAME.encode(), len(body),
                                          b"keep-alive" if keep_alive else b"close", extra)
    return head + body


def cgi_body(server, mode, target):
    path, _, query = target.partition(b"?")
    if path != b"/~cddb/cddb.cgi":
        return None
    fields = {}
    for pair in query.split(b"&"):
        name, _, value = pair.partition(b"=")
        fields[name.decode("latin-1")] = urllib.parse.unquote_to_bytes(value.replace(b"+", b" "))
    dialogue = Dialogue(server, mode)
    hello_words = fields.get("hello", b"").split()
    if len(hello_words) != 4 or mode == "hello-431":
        return crlf(b"431 Handshake not successful, closing connection.")
    dialogue.hello(hello_words)
    reply = dialogue.protocol([fields.get("proto", b"1")])
    if not reply.startswith((b"201", b"502")):
        return reply
    words = fields.get("cmd", b"").split()
    if not words or words[0].lower() != b"cddb":
        return crlf(b"500 Unrecognized command.")
    return dialogue.command(words)[0]


def serve_http(conn, as_proxy):
    while True:
        head = conn.read_head()
        if head is None:
            return
        request, headers = parse_head(head)
        version = b"HTTP/1.1" if len(request) > 2 and request[2].upper() == b"HTTP/1.1" \
            else b"HTTP/1.0"
        connection = headers.get("connection", b"").lower()
        keep_alive = (b"close" not in connection) if version == b"HTTP/1.1" \
            else (b"keep-alive" in connection)
        keep_alive = keep_alive or conn.mode == "keep-alive"
        target = request[1] if len(request) > 1 else b""
        absolute = re.match(rb"(?i)http://[^/]*(/.*)?$", target)
        if absolute:
            target = absolute.group(1) or b"/"
        body, status, extra = None, b"200 OK", b""
        if not request or request[0] != b"GET" or len(request) not in (2, 3):
            status = b"400 Bad Request"
        elif as_proxy and not absolute:
            status = b"400 Bad Request"
        elif as_proxy and "proxy-authorization" not in headers and (
                conn.server.proxy_auth or conn.mode == "proxy-407"):
            status = b"407 Proxy Authentication Required"
            extra = b'Proxy-Authenticate: Basic realm="CDDB proxy"\r\n'
        else:
            body = cgi_body(conn.server, conn.mode, target)
            if body is None:
                status = b"404 Not Found"
        if body is None:
            body = b"<html><body>%s</body></html>\r\n" % status
        conn.send(http_reply(version, status, body, keep_alive, extra),
                  has_data_lines=body[1:2] == b"1")
        if not keep_alive:
            if conn.mode == "no-close":
                conn.drain()
                return
            raise ServerClosed()


# ---------------------------------------------------------------- server

class Server(StandIn):
    FAULT_MODES = FAULT_MODES
    UNKNOWN_MODE = "error unknown mode (refused is a start option)"

    def __init__(self, options):
        super().__init__(options, open(options.transcript, "w", encoding="latin-1")
                         if options.transcript else None)
        directories = ([] if options.no_own_records else [OWN_RECORDS]) + options.records
        self.records = load_records(directories)
        self.greeting = options.greeting
        self.proxy_auth = options.proxy_auth
        self.byte_delay = options.byte_delay_ms / 1000.0
        self.transcript_path = options.transcript
        self.connections = 0
        self.accepted = {"cddbp": 0, "http": 0, "proxy": 0}

    def settable_mode(self, mode):
        return mode in FAULT_MODES and mode != "refused"

    def clear_counts(self):
        self.connections = 0
        self.accepted = dict.fromkeys(self.accepted, 0)

    def stats(self):
        return " ".join("%s=%d" % kv for kv in self.accepted.items())

    def on_accept(self, kind):
        with self.lock:
            self.connections += 1
            self.accepted[kind] += 1
            return self.connections, self.next_mode()

    def serve_connection(self, sock, kind, _peer, admitted):
        number, mode = admitted
        conn = Connection(self, sock, kind, number, mode)
        conn.log("accept")
        try:
            if conn.mode == "reset":
                conn.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\1\0\0\0\0\0\0\0")
                conn.log("close")
                return
            if conn.mode == "hang":
                conn.drain()
                return
            if conn.kind == "cddbp":
                serve_native(conn)
            else:
                serve_http(conn, conn.kind == "proxy")
        except ServerClosed:
            conn.log("close")
        except Exception as error:  # a test server must keep serving the other connections
            print("cddb_server: %s connection %d: %r" % (conn.kind, conn.number, error),
                  file=sys.stderr)
            conn.log("close")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--records", action="append", default=[], metavar="DIR")
    parser.add_argument("--no-own-records", action="store_true")
    parser.add_argument("--greeting", type=int, choices=(200, 201), default=201)
    parser.add_argument("--proxy-auth", action="store_true")
    parser.add_argument("--byte-delay-ms", type=float, default=1.0)
    add_options(parser, FAULT_MODES)
    options = parser.parse_args()

    server = Server(options)
    listening = options.fault != "refused"
    listeners = {kind: make_listener(listening or kind == "control")
                 for kind in ("cddbp", "http", "proxy", "control")}
    listeners["refused"] = make_listener(False)
    serve(server, options, listeners, ("cddbp", "http", "proxy", "control") if listening else ("control",))


if __name__ == "__main__":
    main()
