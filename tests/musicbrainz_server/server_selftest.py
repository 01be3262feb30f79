#!/usr/bin/env python3
"""Self-test of the MusicBrainz stand-in: its answers, the rules it checks, its fault modes."""

import http.client
import json
import os
import socket
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, os.pardir, "support"))
from loopback_standin import StandInProcess  # noqa: E402

RESPONSES = os.path.join(sys.argv.pop(1) if len(sys.argv) > 1 else
                         os.path.join(HERE, "..", "..", "..", "shared", "data"), "musicbrainz", "responses")
AGENT = "Vantrel/3.00 ( listener@example.net )"
INC = "?inc=artist-credits+recordings&fmt=json"
MEDIUM2 = "VnL0A7ksXznBxvZ94H3Z61EZY3k-"


@unittest.skipUnless(os.path.isdir(RESPONSES), "shared data absent")
class StandIn(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = StandInProcess(os.path.join(HERE, "musicbrainz_server.py"), "--responses", RESPONSES)
        cls.ports = cls.server.ports
        cls.control = cls.server.control

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def get(self, path, agent=AGENT):
        connection = http.client.HTTPConnection("127.0.0.1", self.ports["http"], timeout=5)
        connection.request("GET", path, headers={"User-Agent": agent} if agent else {})
        response = connection.getresponse()
        body = response.read()
        connection.close()
        return response.status, response.getheader("Content-Type"), body

    def setUp(self):
        self.assertEqual(self.control("clear"), "ok")  # also forgets the last request's time

    def test_answers_as_the_service(self):
        with open(os.path.join(RESPONSES, [n for n in os.listdir(RESPONSES) if MEDIUM2 in n][0]), "rb") as f:
            expected = f.read()
        cases = [
            ("/ws/2/discid/" + MEDIUM2 + INC, 200, expected),
            ("http://musicbrainz.invalid/ws/2/discid/" + MEDIUM2 + INC, 200, expected),
            ("/ws/2/discid/AAAAAAAAAAAAAAAAAAAAAAAAAAA-" + INC, 404, None),
            ("/ws/2/discid/short" + INC, 400, None),
            ("/ws/2/discid/IeldkVfIh1wep_M8CMuDvA0nQ7Q-" + INC, 404, None),  # only a no-inc body
            ("/ws/2/discid/IeldkVfIh1wep_M8CMuDvA0nQ7Q-?fmt=json", 200, None),
            ("/ws/2/discid/i6hucXpnMSIhNF13L6M8Y2odGP4-" + INC, 200, None),
            ("/ws/2/discid/i6hucXpnMSIhNF13L6M8Y2odGP4-" + INC + "&cdstubs=no", 404, None),
        ]
        for path, status, body in cases:
            self.control("clear")
            got_status, content_type, got_body = self.get(path)
            self.assertEqual(got_status, status, path)
            self.assertEqual(content_type, "application/json; charset=utf-8")
            json.loads(got_body)
            if body is not None:
                self.assertEqual(got_body, body)

    def test_search_by_toc(self):
        # Medium 1 of "Repercussions", each track a second longer: an id the service does not know.
        medium1 = "1+9+215812+150+23378+49000+73530+99115+125723+147998+172750+195009"
        cases = [
            # An unknown id with the TOC: the releases whose medium fits, no disc around them.
            ("AAAAAAAAAAAAAAAAAAAAAAAAAAA-", medium1, 200, ["Repercussions"]),
            ("-", medium1, 200, ["Repercussions"]),  # an invalid id is no matter then
            ("AAAAAAAAAAAAAAAAAAAAAAAAAAA-", "1+3+60295+150+22352+38335", 200,
             ["サマーれげぇ!レインボー", "Summer Reggae! Rainbow"]),
            ("AAAAAAAAAAAAAAAAAAAAAAAAAAA-", "1+3+60295+150+2000+38335", 200, []),  # lengths too far off
            ("AAAAAAAAAAAAAAAAAAAAAAAAAAA-", "1+3+60295+150+22352", 400, None),  # an offset short
            ("AAAAAAAAAAAAAAAAAAAAAAAAAAA-", "1+3+60295+0+22352+38335", 400, None),  # no 150-frame lead-in
            ("AAAAAAAAAAAAAAAAAAAAAAAAAAA-", "1+3+30000+150+22352+38335", 400, None),  # lead-out too early
            ("AAAAAAAAAAAAAAAAAAAAAAAAAAA-", "1+3+60295+150+38335+22352", 400, None),
            ("AAAAAAAAAAAAAAAAAAAAAAAAAAA-", "1,3,60295,150", 400, None),
            ("AAAAAAAAAAAAAAAAAAAAAAAAAAA-", "", 400, None),
        ]
        for disc_id, toc, status, titles in cases:
            self.control("clear")
            got_status, _, body = self.get("/ws/2/discid/" + disc_id +
                                           "?inc=artist-credits+recordings&toc=" + toc + "&fmt=json")
            self.assertEqual(got_status, status, toc)
            answer = json.loads(body)
            if status == 400:
                self.assertEqual(answer["error"], "Invalid TOC", toc)
                continue
            self.assertNotIn("id", answer)
            self.assertEqual(answer["release-count"], len(titles))
            self.assertEqual(sorted(r["title"] for r in answer["releases"]), sorted(titles), toc)
        # A known id is answered with its disc, TOC or not; the unknown one without a TOC with 404.
        self.control("clear")
        status, _, body = self.get("/ws/2/discid/" + MEDIUM2 + "?inc=artist-credits+recordings&toc=" + medium1)
        self.assertEqual((status, json.loads(body)["id"]), (200, MEDIUM2))

    def test_release_file_is_served_inside_a_disc_answer(self):
        sys.path.insert(0, HERE)
        import musicbrainz_server
        disc_id = musicbrainz_server.disc_id_of(*musicbrainz_server.RELEASE_TOC)
        status, _, body = self.get("/ws/2/discid/" + disc_id + INC)
        self.assertEqual(status, 200)
        answer = json.loads(body)
        self.assertEqual(answer["releases"][0]["media"][0]["discs"][0]["id"], disc_id)
        self.assertEqual(answer["releases"][0]["title"], "the Love Bug")

    def test_user_agent_and_spacing_rules(self):
        path = "/ws/2/discid/" + MEDIUM2 + INC
        for agent in (None, "Vantrel", "Vantrel/3.00 (x)", "Vantrel/3.00 ( a b )"):
            self.control("clear")
            self.assertEqual(self.get(path, agent)[0], 503, agent)
        self.control("clear")
        self.assertEqual(self.get(path)[0], 200)
        self.assertEqual(self.get(path)[0], 503)
        time.sleep(1.0)
        self.assertEqual(self.get(path)[0], 200)
        self.assertEqual(self.control("stats"), "ok requests=3 too-soon=1 bad-agent=0")
        with open(self.server.transcript_file) as f:
            self.assertEqual([line.split(" ")[1] for line in f], ["200", "503", "200"])

    def test_fault_modes(self):
        path = "/ws/2/discid/" + MEDIUM2 + INC
        for mode, status, check in [
                ("500", 500, json.loads),
                ("503", 503, json.loads),
                ("oversize", 200, lambda body: self.assertGreater(len(body), 1 << 20)),
                ("malformed", 200, lambda body: self.assertRaises(ValueError, json.loads, body))]:
            self.control("clear")
            self.control("next " + mode)
            got_status, _, body = self.get(path)
            self.assertEqual(got_status, status, mode)
            check(body)
        self.control("clear")
        self.control("next redirect")
        connection = http.client.HTTPConnection("127.0.0.1", self.ports["http"], timeout=5)
        connection.request("GET", path, headers={"User-Agent": AGENT})
        response = connection.getresponse()
        self.assertEqual((response.status, response.getheader("Location")), (301, "/moved" + path))
        connection.close()
        time.sleep(1.0)
        self.assertEqual(self.get("/moved" + path)[0], 200)

        self.control("clear")
        self.control("next close-mid")
        with self.assertRaises(http.client.IncompleteRead):
            self.get(path)
        self.control("clear")
        self.control("next hang")
        with self.assertRaises(socket.timeout):
            connection = http.client.HTTPConnection("127.0.0.1", self.ports["http"], timeout=0.5)
            connection.request("GET", path, headers={"User-Agent": AGENT})
            connection.getresponse()


if __name__ == "__main__":
    if not os.path.isdir(RESPONSES):
        print("shared data absent: the stand-in's answers not checked")
    unittest.main(verbosity=2)  # a skipped case says why, for the test command's summary
