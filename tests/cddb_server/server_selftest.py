#!/usr/bin/env python3
"""Checks the CDDB test server's own behaviour: the transcript, the input it tolerates, HTTP
keep-alive and the fault modes that the plug-in's tests rely on."""

import os
import socket
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, os.pardir, "support"))
from loopback_standin import StandInProcess  # noqa: E402

SERVER = os.path.join(HERE, "cddb_server.py")

DEMO_QUERY = b"cddb query 23009605 5 150 1650 3525 5775 8400 150"
DEMO_READ_CGI = b"/~cddb/cddb.cgi?cmd=cddb+read+misc+23009605&hello=u+h+c+1&proto=1"


def connect(port):
    sock = socket.create_connection(("127.0.0.1", port), timeout=5)
    return sock


def clear_when_idle(server):
    """Empties the transcript once every connection in it has ended: the server logs a
    client's close when it notices it, which on a loaded machine can come after the clear."""
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        text = server.transcript()
        if text.count(" accept\n") <= text.count(" eof\n") + text.count(" close\n"):
            break
        time.sleep(0.01)
    return server.control("clear")


def receive_until(sock, ending, limit=4 * 1024 * 1024):
    data = b""
    while not data.endswith(ending) and len(data) < limit:
        chunk = sock.recv(65536)
        if not chunk:
            break
        data += chunk
    return data


def receive_all(sock):
    return receive_until(sock, b"\0never\0")


class Native(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = StandInProcess(SERVER)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def setUp(self):
        self.assertEqual(clear_when_idle(self.server), "ok")

    def dialogue(self, sock):
        self.assertTrue(receive_until(sock, b"\r\n").startswith(b"201 "))

    def test_transcript_holds_the_received_bytes_and_tolerates_odd_input(self):
        with connect(self.server.ports["cddbp"]) as sock:
            self.dialogue(sock)
            # LF alone, runs of blanks, a command in several segments.
            sock.sendall(b"cddb   hello user host client 1.0\n")
            self.assertTrue(receive_until(sock, b"\r\n").startswith(b"200 Hello"))
            for piece in (b"cddb query 2300", b"9605 5 150 1650 3525 5775 8400 150", b"\r\n"):
                sock.sendall(piece)
                time.sleep(0.05)
            self.assertEqual(receive_until(sock, b"\r\n"),
                             b"200 misc 23009605 Vantrel Demo Ensemble / Test Tones\r\n")
        time.sleep(0.2)  # the client closed without quit
        self.assertEqual(self.server.transcript(),
                         "cddbp 1 accept\n"
                         "cddbp 1 > cddb   hello user host client 1.0\\n\n"
                         "cddbp 1 > " + DEMO_QUERY.decode() + "\\r\\n\n"
                         "cddbp 1 eof\n")

    def test_answers(self):
        cases = [
            (b"cddb query 0c025803 3 150 15150 30150 600",
             b"211 Found inexact matches, list follows (until terminating `.')\r\n"
             b"rock 0d025803 Near Match Quartet / Close But Not Exact\r\n"
             b"jazz 0e025803 Farther Trio / Second Candidate\r\n.\r\n"),
            (b"cddb query 0badbad0 2 150 20000 533", b"202 No match for disc ID 0badbad0.\r\n"),
            (b"cddb read rock 23009605", b"401 rock 23009605 No such CD entry in database.\r\n"),
            (b"proto 6", b"201 OK, CDDB protocol level now: 6\r\n"),
        ]
        with connect(self.server.ports["cddbp"]) as sock:
            self.dialogue(sock)
            sock.sendall(DEMO_QUERY + b"\r\n")
            self.assertEqual(receive_until(sock, b"\r\n"), b"409 No handshake.\r\n")
            sock.sendall(b"cddb hello u h c 1\r\n")
            receive_until(sock, b"\r\n")
            for command, answer in cases:
                sock.sendall(command + b"\r\n")
                self.assertEqual(receive_until(sock, answer[-5:] if answer.endswith(
                    b".\r\n") else b"\r\n"), answer, command)
            sock.sendall(b"cddb read misc 23009605\r\n")
            record = receive_until(sock, b"\r\n.\r\n")
            self.assertTrue(record.startswith(b"210 misc 23009605 CD database entry follows"))
            self.assertIn(b"\r\n# xmcd\r\n", record)
            self.assertIn(b"\r\nTTITLE4=Silence and Clicks\r\n", record)
            sock.sendall(b"quit\r\n")
            self.assertTrue(receive_all(sock).startswith(b"230 "))

    def test_fault_modes_for_the_next_connection(self):
        port = self.server.ports["cddbp"]
        self.assertEqual(self.server.control("next greeting-432"), "ok")
        with connect(port) as sock:
            self.assertTrue(receive_all(sock).startswith(b"432 No connections allowed"))

        self.server.control("next hello-431")
        with connect(port) as sock:
            self.dialogue(sock)
            sock.sendall(b"cddb hello u h c 1\r\n")
            self.assertTrue(receive_all(sock).startswith(b"431 "))

        self.server.control("next hang")
        with connect(port) as sock:
            sock.settimeout(0.5)
            self.assertRaises(socket.timeout, sock.recv, 1)

        self.server.control("next quit-silent")
        with connect(port) as sock:
            self.dialogue(sock)
            sock.sendall(b"quit\r\n")
            sock.settimeout(0.5)
            self.assertRaises(socket.timeout, sock.recv, 1)

        self.server.control("next reset")
        # On a loaded machine the reset can arrive before connect has returned.
        with self.assertRaises(ConnectionResetError):
            with connect(port) as sock:
                receive_all(sock)

        for mode in ("close-mid", "oversize", "one-byte"):
            self.server.control("next " + mode)
            with connect(port) as sock:
                self.dialogue(sock)
                sock.sendall(b"cddb hello u h c 1\r\n")
                receive_until(sock, b"\r\n")
                sock.sendall(b"cddb read misc 23009605\r\n")
                pieces = []
                while not b"".join(pieces).endswith(b"\r\n.\r\n"):
                    piece = sock.recv(1 << 20)
                    if not piece:
                        break
                    pieces.append(piece)
                reply = b"".join(pieces)
                if mode == "close-mid":
                    self.assertFalse(reply.endswith(b"\r\n.\r\n"))
                    self.assertGreater(len(reply), 100)
                elif mode == "oversize":
                    self.assertGreater(len(reply), 1 << 20)
                    self.assertIn(b"\r\nDTITLE=Vantrel Demo Ensemble / Test Tones\r\n", reply)
                else:
                    self.assertGreater(len(pieces), 2)
        self.assertEqual(self.server.control("stats"), "ok cddbp=8 http=0 proxy=0")

    def test_names_in_utf_8_at_level_6_and_in_latin_1_below(self):
        cafe = {1: b"TTITLE3=Caf\xe9 au lait\r\n", 6: b"TTITLE3=Caf\xc3\xa9 au lait\r\n"}
        cyrillic = {1: b"TTITLE2=??????? ???\r\n",
                    6: "TTITLE2=Розовый шум\r\n".encode("utf-8")}
        for mode, levels in (("none", (1, 6)), ("no-level-6", (1,))):
            self.server.control("next " + mode)
            with connect(self.server.ports["cddbp"]) as sock:
                self.dialogue(sock)
                sock.sendall(b"cddb hello u h c 1\r\n")
                receive_until(sock, b"\r\n")
                sock.sendall(b"proto 6\r\n")
                self.assertEqual(receive_until(sock, b"\r\n")[:3],
                                 b"201" if 6 in levels else b"501", mode)
                level = max(levels)
                sock.sendall(b"cddb read misc 1f011a04\r\n")
                self.assertIn(cafe[level], receive_until(sock, b"\r\n.\r\n"), mode)
                sock.sendall(b"cddb read misc 1b010403\r\n")
                self.assertIn(cyrillic[level], receive_until(sock, b"\r\n.\r\n"), mode)

    def test_refused_port(self):
        self.assertRaises(ConnectionRefusedError, connect, self.server.ports["refused"])


class Http(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = StandInProcess(SERVER, "--proxy-auth")

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def request(self, port, head):
        with connect(port) as sock:
            sock.sendall(head)
            return receive_all(sock)

    def test_plain_request_without_host_header(self):
        clear_when_idle(self.server)
        head = b"GET " + DEMO_READ_CGI + b" HTTP/1.0\r\n\r\n"
        reply = self.request(self.server.ports["http"], head)
        self.assertTrue(reply.startswith(b"HTTP/1.0 200 OK\r\n"))
        body = reply.split(b"\r\n\r\n", 1)[1]
        self.assertTrue(body.startswith(b"210 misc 23009605 ") and body.endswith(b"\r\n.\r\n"))
        self.assertEqual(self.server.transcript(),
                         "http 1 accept\nhttp 1 > GET " + DEMO_READ_CGI.decode() +
                         " HTTP/1.0\\r\\n\\r\\n\nhttp 1 close\n")

    def test_keep_alive_serves_several_requests(self):
        with connect(self.server.ports["http"]) as sock:
            for _ in range(2):
                sock.sendall(b"GET " + DEMO_READ_CGI + b" HTTP/1.1\n\n")
                reply = b""
                while b"\r\n\r\n" not in reply:
                    reply += sock.recv(65536)
                head, body = reply.split(b"\r\n\r\n", 1)
                self.assertTrue(head.startswith(b"HTTP/1.1 200 OK\r\n"))
                length = int(head.split(b"Content-Length: ")[1].split(b"\r\n")[0])
                while len(body) < length:
                    body += sock.recv(length - len(body))
                self.assertTrue(body.endswith(b"\r\n.\r\n"))

    def test_keep_alive_mode_keeps_even_http_1_0_connections_open(self):
        self.server.control("next keep-alive")
        with connect(self.server.ports["http"]) as sock:
            for _ in range(2):
                sock.sendall(b"GET " + DEMO_READ_CGI + b" HTTP/1.0\r\n\r\n")
                reply = receive_until(sock, b"\r\n.\r\n")
                self.assertIn(b"\r\nConnection: keep-alive\r\n", reply)
            sock.settimeout(0.5)
            self.assertRaises(socket.timeout, sock.recv, 1)

    def test_proto_field_sets_the_level_of_the_names(self):
        cgi = b"/~cddb/cddb.cgi?cmd=cddb+read+misc+1f011a04&hello=u+h+c+1&proto="
        for level, title in ((b"6", b"TTITLE3=Caf\xc3\xa9 au lait\r\n"),
                             (b"5", b"TTITLE3=Caf\xe9 au lait\r\n")):
            reply = self.request(self.server.ports["http"],
                                 b"GET " + cgi + level + b" HTTP/1.0\r\n\r\n")
            self.assertIn(title, reply, level)

    def test_statuses(self):
        url = b"http://cddb.example.invalid:8880" + DEMO_READ_CGI
        cases = [
            (self.server.ports["http"], b"GET " + url + b" HTTP/1.0\r\n\r\n", b"200"),
            (self.server.ports["http"], b"GET /elsewhere HTTP/1.0\r\n\r\n", b"404"),
            (self.server.ports["proxy"], b"GET " + url + b" HTTP/1.0\r\n\r\n", b"407"),
            (self.server.ports["proxy"],
             b"GET " + url + b" HTTP/1.0\r\nProxy-Authorization: Basic eDp5\r\n\r\n", b"200"),
            (self.server.ports["proxy"], b"GET " + DEMO_READ_CGI + b" HTTP/1.0\r\n\r\n", b"400"),
        ]
        for port, head, status in cases:
            self.assertEqual(self.request(port, head)[9:12], status, head)

    def test_percent_encoded_hello_and_bad_hello(self):
        cgi = b"/~cddb/cddb.cgi?cmd=cddb+query+0badbad0+1+150+2&hello=%s&proto=1"
        good = self.request(self.server.ports["http"],
                            b"GET " + cgi % b"j%C3%B6rg+pc%2D1+c+1" + b" HTTP/1.0\r\n\r\n")
        self.assertTrue(good.endswith(b"\r\n\r\n202 No match for disc ID 0badbad0.\r\n"))
        bad = self.request(self.server.ports["http"],
                           b"GET " + cgi % b"only+three+words" + b" HTTP/1.0\r\n\r\n")
        self.assertIn(b"\r\n\r\n431 ", bad)


if __name__ == "__main__":
    unittest.main()
