#!/usr/bin/env python3
"""Self-test of the AccurateRip stand-in: the records it is given, 404 for others, its faults."""

import http.client
import os
import socket
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, os.pardir, "support"))
from loopback_standin import StandInProcess  # noqa: E402

PATH = "a/5/d/dBAR-012-0013bd5a-00b8d489-c60af50d.bin"


class StandIn(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = StandInProcess(os.path.join(HERE, "accuraterip_server.py"))
        cls.control = cls.server.control

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def get(self, path, timeout=5):
        connection = http.client.HTTPConnection("127.0.0.1", self.server.ports["http"], timeout=timeout)
        connection.request("GET", path)
        answer = connection.getresponse()
        return answer.status, answer.read()

    def test_serves_the_records_it_is_given_and_404_for_others(self):
        self.assertEqual(self.control("record " + PATH + " 0c5abd1300"), "ok")
        self.assertEqual(self.get("/accuraterip/" + PATH), (200, bytes.fromhex("0c5abd1300")))
        self.assertEqual(self.get("/accuraterip/a/5/d/dBAR-012-0013bd5a-00b8d489-c60af50e.bin")[0], 404)
        self.assertEqual(self.control("record ../x 00"), "error unknown command")
        self.assertEqual(self.control("forget " + PATH), "ok")
        self.assertEqual(self.get("/accuraterip/" + PATH)[0], 404)

    def test_fault_modes(self):
        self.assertEqual(self.control("next 500"), "ok")
        self.assertEqual(self.get("/accuraterip/" + PATH)[0], 500)
        self.assertEqual(self.control("next hang"), "ok")
        with self.assertRaises(socket.timeout):
            self.get("/accuraterip/" + PATH, timeout=0.5)
        self.assertEqual(self.control("release"), "ok")


if __name__ == "__main__":
    unittest.main()
