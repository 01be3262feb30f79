#!/usr/bin/env python3
"""Self-test of the AccurateRip stand-in: the records it is given, 404 for others, its faults."""

import http.client
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
PATH = "a/5/d/dBAR-012-0013bd5a-00b8d489-c60af50d.bin"


class StandIn(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.directory = tempfile.mkdtemp(prefix="ar_server_")
        port_file = os.path.join(cls.directory, "ports")
        cls.process = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "accuraterip_server.py"), "--port-file", port_file, "--quiet",
             "--idle-timeout", "60"])
        deadline = time.monotonic() + 10
        while not os.path.exists(port_file) and time.monotonic() < deadline:
            time.sleep(0.02)
        with open(port_file) as f:
            cls.ports = {k: int(v) for k, v in (line.strip().split("=") for line in f)}

    @classmethod
    def tearDownClass(cls):
        cls.process.terminate()
        cls.process.wait(timeout=10)
        shutil.rmtree(cls.directory, ignore_errors=True)

    def control(self, command):
        with socket.create_connection(("127.0.0.1", self.ports["control"]), timeout=5) as sock:
            sock.sendall(command.encode() + b"\n")
            return sock.makefile().readline().strip()

    def get(self, path, timeout=5):
        connection = http.client.HTTPConnection("127.0.0.1", self.ports["http"], timeout=timeout)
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
