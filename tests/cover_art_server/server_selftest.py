#!/usr/bin/env python3
"""Self-test of the Cover Art Archive stand-in: the redirect and the image, and its faults."""

import http.client
import os
import sys
import threading
import time
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, os.pardir, "support"))
from loopback_standin import StandInProcess  # noqa: E402

RELEASE = "aff4a693-5970-4e2e-bd46-e2ee49c22de7"
COVERLESS = "0385f276-5f4f-4c81-a7a4-6bd7b8d85a7e"


class StandIn(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = StandInProcess(os.path.join(HERE, "cover_art_server.py"), "--no-cover", COVERLESS,
                                    "--slow-seconds", "20")
        cls.ports = cls.server.ports
        cls.control = cls.server.control
        with open(os.path.join(HERE, "front-500.jpg"), "rb") as f:
            cls.image = f.read()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def get(self, port, path):
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=25)
        connection.request("GET", path, headers={"User-Agent": "selftest/1 ( x )"})
        response = connection.getresponse()
        body = response.read()
        connection.close()
        return response.status, response.getheader("Location"), body

    def front(self, release=RELEASE):
        status, location, body = self.get(self.ports["archive"], "/release/%s/front-500" % release)
        if status != 307:
            return status, body
        url = urllib.parse.urlsplit(location)
        self.assertEqual(url.hostname, "127.0.0.1")
        self.assertEqual(url.port, self.ports["images"], "the image is on the second server")
        status, _, body = self.get(url.port, url.path)
        return status, body

    def setUp(self):
        self.assertEqual(self.control("clear"), "ok")

    def test_redirects_to_the_image(self):
        self.assertEqual(self.front(), (200, self.image))
        self.assertEqual(self.control("stats"), "ok requests=1 images=1")

    def test_releases_without_a_cover_and_other_paths(self):
        self.assertEqual(self.front(COVERLESS)[0], 404)
        self.assertEqual(self.get(self.ports["archive"], "/release/%s/front-250" % RELEASE)[0], 404)
        self.assertEqual(self.get(self.ports["archive"], "/release/x/front-500")[0], 404)
        self.control("next missing")
        self.assertEqual(self.front()[0], 404)
        self.control("next 500")
        self.assertEqual(self.front()[0], 500)

    def test_bodies_that_are_no_cover(self):
        self.control("next oversize")
        status, body = self.front()
        self.assertEqual(status, 200)
        self.assertGreater(len(body), 4 * 1024 * 1024)
        self.assertEqual(body[:4], self.image[:4], "it starts as a JPEG does")
        self.control("next not-image")
        status, body = self.front()
        self.assertEqual(status, 200)
        self.assertTrue(body.startswith(b"<!DOCTYPE html>"))

    def test_slow_answers_until_released(self):
        self.control("next slow")
        result = []
        worker = threading.Thread(target=lambda: result.append(self.front()))
        started = time.monotonic()
        worker.start()
        time.sleep(0.5)
        self.assertEqual(result, [], "nothing yet")
        self.assertEqual(self.control("release"), "ok")
        worker.join(10)
        self.assertEqual(result, [(200, self.image)])
        self.assertLess(time.monotonic() - started, 10)


if __name__ == "__main__":
    unittest.main()
