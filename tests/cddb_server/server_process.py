"""Starts the CDDB test server for a Python test and talks to its control port."""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "cddb_server.py")


class ServerProcess:
    def __init__(self, *arguments):
        self.directory = tempfile.mkdtemp(prefix="cddb_server_")
        self.port_file = os.path.join(self.directory, "ports")
        self.transcript_file = os.path.join(self.directory, "transcript")
        self.process = subprocess.Popen(
            [sys.executable, SERVER, "--port-file", self.port_file,
             "--transcript", self.transcript_file, "--idle-timeout", "60", *arguments],
            stdout=subprocess.DEVNULL)
        self.ports = self.wait_for_ports()

    def wait_for_ports(self):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if os.path.exists(self.port_file):
                with open(self.port_file) as f:
                    return {name: int(port) for name, port in
                            (line.strip().split("=") for line in f if "=" in line)}
            if self.process.poll() is not None:
                break
            time.sleep(0.02)
        raise RuntimeError("the CDDB test server did not start")

    def control(self, command):
        with socket.create_connection(("127.0.0.1", self.ports["control"]), timeout=5) as sock:
            sock.sendall(command.encode() + b"\n")
            answer = b""
            while not answer.endswith(b"\n"):
                data = sock.recv(4096)
                if not data:
                    break
                answer += data
        return answer.decode().strip()

    def transcript(self):
        with open(self.transcript_file, encoding="latin-1") as f:
            return f.read()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)
        shutil.rmtree(self.directory, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()
