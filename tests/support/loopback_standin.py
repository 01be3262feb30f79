"""What every loopback stand-in server for the tests shares: the control port (its line
commands and the lifeline), the listening sockets, the port file and the wait for the end.

Standard library only. A stand-in keeps its own protocol; it subclasses StandIn, sets
FAULT_MODES, and gives the counts that "clear" resets and "stats" reports.

Threads: the accept and connection threads call touch(), control() and serve_control();
control() holds self.lock, which the stand-in also takes for its own shared state.
"""

import os
import signal
import socket
import sys
import threading
import time


class StandIn:
    FAULT_MODES = ("none",)
    UNKNOWN_MODE = "error unknown mode"
    LIFELINE_NOTE = None       # said on standard error when the lifeline ends the server

    def __init__(self, options, transcript):
        self.quiet = options.quiet
        self.run_mode = options.fault
        self.queued_modes = []
        self.transcript = transcript
        self.lock = threading.Lock()
        self.last_activity = time.monotonic()
        self.stopping = threading.Event()

    def touch(self):
        self.last_activity = time.monotonic()

    def settable_mode(self, mode):
        return mode in self.FAULT_MODES

    def clear_counts(self):
        """Called with self.lock held."""

    def stats(self):
        """The "stats" answer after "ok "; called with self.lock held."""
        return ""

    def control(self, words):
        if not words:
            return "error empty command"
        verb, args = words[0].lower(), words[1:]
        with self.lock:
            if verb == "ping":
                return "ok"
            if verb in ("mode", "next"):
                if len(args) != 1 or not self.settable_mode(args[0]):
                    return self.UNKNOWN_MODE
                if verb == "mode":
                    self.run_mode = args[0]
                else:
                    self.queued_modes.append(args[0])
                return "ok"
            if verb == "clear":
                self.clear_counts()
                self.queued_modes = []
                if self.transcript:
                    self.transcript.seek(0)
                    self.transcript.truncate()
                return "ok"
            if verb == "stats":
                return "ok " + self.stats()
            if verb == "stop":
                self.stopping.set()
                return "ok"
        return "error unknown command"

    def serve_control(self, sock):
        """Answers control lines until the client closes; the caller closes the socket.
        A connection that said "lifeline" ends the server when it closes, however the
        test ended."""
        pending = b""
        lifeline = False
        while not self.stopping.is_set():
            try:
                data = sock.recv(4096)
            except OSError:
                data = b""
            if not data:
                if lifeline:
                    if self.LIFELINE_NOTE and not self.quiet:
                        print(self.LIFELINE_NOTE, file=sys.stderr)
                    self.stopping.set()
                return
            self.touch()
            pending += data
            while b"\n" in pending:
                line, _, pending = pending.partition(b"\n")
                words = line.decode("latin-1").split()
                if words == ["lifeline"]:
                    lifeline = True
                    answer = "ok"
                else:
                    answer = self.control(words)
                try:
                    sock.sendall(answer.encode() + b"\n")
                except OSError:
                    return


def make_listener(listen=True):
    """A loopback socket on a free port; one that does not listen refuses connections."""
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("127.0.0.1", 0))
    if listen:
        sock.listen(16)
    return sock


def stop_on_signals(server):
    signal.signal(signal.SIGTERM, lambda *_: server.stopping.set())
    signal.signal(signal.SIGINT, lambda *_: server.stopping.set())


def announce_ports(ports, port_file, quiet):
    """Writes the port file whole (by rename, so a reader never sees half of it) and,
    unless quiet, the ports as one line on standard output."""
    if port_file:
        temporary = port_file + ".tmp"
        with open(temporary, "w") as f:
            for name, port in ports.items():
                f.write("%s=%d\n" % (name, port))
        os.replace(temporary, port_file)
    if not quiet:
        print(" ".join("%s=%d" % kv for kv in ports.items()), flush=True)


def wait_for_end(server, idle_timeout, test_gone):
    """Returns why the server ends: "stopped", "idle time-out" or "parent gone"."""
    while not server.stopping.wait(0.2):
        if idle_timeout and time.monotonic() - server.last_activity > idle_timeout:
            return "idle time-out"
        if test_gone():
            return "parent gone"
    return "stopped"


def close_all(listeners, port_file):
    for sock in listeners.values():
        sock.close()
    if port_file:
        try:
            os.remove(port_file)
        except OSError:
            pass


def serve_http_and_control(server, options, serve_request):
    """Listens on an "http" and a "control" port, announces them, and serves until the end:
    serve_request(sock) answers one HTTP connection, which is closed after it; the control
    port takes the line commands. For stand-ins without ports of their own; options needs
    port_file, quiet, idle_timeout and end_with."""
    def serve_http(sock):
        try:
            serve_request(sock)
        except OSError:
            pass
        finally:
            sock.close()

    def serve_control(sock):
        try:
            server.serve_control(sock)
        finally:
            sock.close()

    def accept_loop(listener, serve):
        while not server.stopping.is_set():
            try:
                sock, _ = listener.accept()
            except OSError:
                return
            server.touch()
            threading.Thread(target=serve, args=(sock,), daemon=True).start()

    listeners = {"http": make_listener(), "control": make_listener()}
    for kind, serve in (("http", serve_http), ("control", serve_control)):
        threading.Thread(target=accept_loop, args=(listeners[kind], serve), daemon=True).start()
    stop_on_signals(server)
    announce_ports({kind: sock.getsockname()[1] for kind, sock in listeners.items()}, options.port_file,
                   options.quiet)
    parent = os.getppid()
    wait_for_end(server, options.idle_timeout, lambda: options.end_with == "parent" and os.getppid() != parent)
    close_all(listeners, options.port_file)
