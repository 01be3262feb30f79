"""What every loopback stand-in server for the tests shares, on both sides.

Every stand-in takes --port-file, --transcript, --fault, --idle-timeout, --lifeline and
--quiet, and answers the control commands ping | mode MODE | next MODE | clear | stats |
release | stop ("next" queues a mode for the next connection; "release" lets go of the
connections hang mode holds). It stops on SIGTERM or Ctrl-C, on "stop", after
--idle-timeout seconds without any connection activity (default 120, 0 = never), and when the
program that started it is gone: with --lifeline PORT, when the connection it makes to that
loopback port as it starts closes or cannot be made (the launcher holds it, so it closes
however the launcher ends; one that forks twice, as Wine does, leaves no parent to watch),
else when its parent process changes.

The server's side: the options every stand-in takes, the control port (its line commands),
the listening sockets and a thread per connection, the port file, the lifeline and the wait
for the end. A stand-in keeps its own protocol; it subclasses StandIn, sets FAULT_MODES,
answers its connections in serve_connection, and gives the counts that "clear" resets and
"stats" reports. The test's side: StandInProcess starts a stand-in and talks to its control
port.

Standard library only.

Threads: the accept and connection threads call touch(), control() and serve_control();
control() holds self.lock, which the stand-in also takes for its own shared state.
"""

import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

MAX_HEAD = 64 * 1024  # a request head longer than this is not answered

def add_options(parser, fault_modes):
    """The options every stand-in takes."""
    parser.add_argument("--port-file", help="where the ports go, one name=port a line")
    parser.add_argument("--transcript", help="where the stand-in logs what it was sent")
    parser.add_argument("--fault", choices=fault_modes, default="none")
    parser.add_argument("--idle-timeout", type=float, default=120.0)
    parser.add_argument("--lifeline", type=int, metavar="PORT")
    parser.add_argument("--quiet", action="store_true",
                        help="no port line and no ending note (the port file has the ports)")


class StandIn:
    FAULT_MODES = ("none",)
    UNKNOWN_MODE = "error unknown mode"

    def __init__(self, options, transcript):
        self.quiet = options.quiet
        self.run_mode = options.fault
        self.queued_modes = []
        self.transcript = transcript
        self.lock = threading.Lock()
        self.last_activity = time.monotonic()
        self.stopping = threading.Event()
        self.releases = 0

    def touch(self):
        self.last_activity = time.monotonic()

    def settable_mode(self, mode):
        return mode in self.FAULT_MODES

    def clear_counts(self):
        """Called with self.lock held."""

    def stats(self):
        """The "stats" answer after "ok "; called with self.lock held."""
        return ""

    def next_mode(self):
        """The fault mode of a new connection or request; called with self.lock held."""
        return self.queued_modes.pop(0) if self.queued_modes else self.run_mode

    def log(self, line):
        with self.lock:
            if self.transcript:
                self.transcript.write(line + "\n")
                self.transcript.flush()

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
            if verb == "release":
                self.releases += 1
                return "ok"
            if verb == "stop":
                self.stopping.set()
                return "ok"
        return "error unknown command"

    def hold_until_released(self, sock):
        """Hang mode: keeps the connection unanswered until "release", the client's close or
        the end."""
        released = self.releases
        sock.settimeout(0.1)
        while not self.stopping.is_set() and self.releases == released:
            try:
                if not sock.recv(4096):
                    return
            except socket.timeout:
                continue

    def serve_control(self, sock):
        """Answers control lines until the client closes; the caller closes the socket."""
        pending = b""
        while not self.stopping.is_set():
            try:
                data = sock.recv(4096)
            except OSError:
                data = b""
            if not data:
                return
            self.touch()
            pending += data
            while b"\n" in pending:
                line, _, pending = pending.partition(b"\n")
                try:
                    sock.sendall(self.control(line.decode("latin-1").split()).encode() + b"\n")
                except OSError:
                    return

    def on_accept(self, kind):
        """Called on the accept thread for each connection to a data port, in accept order;
        what it returns goes to serve_connection."""
        return None

    def serve_connection(self, sock, kind, peer, admitted):
        """Answers one connection to the data port `kind` from the address `peer`; the socket
        is closed after it."""
        raise NotImplementedError

    def accept_loop(self, listener, kind):
        while not self.stopping.is_set():
            try:
                sock, peer = listener.accept()
            except OSError:
                return
            self.touch()
            admitted = None if kind == "control" else self.on_accept(kind)
            threading.Thread(target=self.serve_socket, args=(sock, kind, peer[0], admitted),
                             daemon=True).start()

    def serve_socket(self, sock, kind, peer, admitted):
        try:
            if kind == "control":
                self.serve_control(sock)
            else:
                self.serve_connection(sock, kind, peer, admitted)
        except OSError:
            pass
        finally:
            sock.close()


def read_request_head(sock):
    """An HTTP request head up to and including its empty line; None when the client closed
    first or sent more than MAX_HEAD."""
    head = b""
    sock.settimeout(30)
    while b"\r\n\r\n" not in head:
        data = sock.recv(4096)
        if not data or len(head) > MAX_HEAD:
            return None
        head += data
    return head


def make_listener(listen=True):
    """A loopback socket on a free port; one that does not listen refuses connections."""
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("127.0.0.1", 0))
    if listen:
        sock.listen(16)
    return sock


def hold_lifeline(server, port):
    """Connects to the launcher's lifeline port and ends the server when that connection
    closes; False when it cannot be made (the launcher is gone already)."""
    try:
        sock = socket.create_connection(("127.0.0.1", port), timeout=10)
    except OSError:
        return False
    sock.settimeout(None)

    def wait_for_close():
        try:
            while sock.recv(4096):
                pass
        except OSError:
            pass
        server.stopping.set()

    threading.Thread(target=wait_for_close, daemon=True).start()
    return True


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


def serve(server, options, listeners, serving=None):
    """Serves until the end: a connection to each listener in `serving` (default: all) is
    answered on a thread of its own, the port file names every listener's port, in order.
    Returns why the server ended."""
    if options.lifeline is not None:
        if not hold_lifeline(server, options.lifeline):
            return "lifeline not made"
        # Launched under Wine, which hands on its own standard error whatever the launcher asked:
        # that may be a pipe whose reader waits for its end, and so for us.
        null = os.open(os.devnull, os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(null, fd)
    for kind in (serving if serving is not None else listeners):
        threading.Thread(target=server.accept_loop, args=(listeners[kind], kind), daemon=True).start()
    signal.signal(signal.SIGTERM, lambda *_: server.stopping.set())
    signal.signal(signal.SIGINT, lambda *_: server.stopping.set())
    announce_ports({kind: sock.getsockname()[1] for kind, sock in listeners.items()}, options.port_file,
                   options.quiet)
    parent = os.getppid()
    reason = "stopped"
    while not server.stopping.wait(0.2):
        if options.idle_timeout and time.monotonic() - server.last_activity > options.idle_timeout:
            reason = "idle time-out"
            break
        if options.lifeline is None and os.getppid() != parent:
            reason = "parent gone"
            break
    for sock in listeners.values():
        sock.close()
    if options.port_file:
        try:
            os.remove(options.port_file)
        except OSError:
            pass
    if reason != "stopped" and not options.quiet:
        print("%s: %s, ending" % (os.path.basename(sys.argv[0]), reason), file=sys.stderr)
    return reason


class StandInProcess:
    """A stand-in started by a Python test: its ports, its control port and its transcript.
    It ends when the test stops it or the test process ends."""

    def __init__(self, script, *arguments):
        self.directory = tempfile.mkdtemp(prefix="standin_")
        self.port_file = os.path.join(self.directory, "ports")
        self.transcript_file = os.path.join(self.directory, "transcript")
        self.process = subprocess.Popen(
            [sys.executable, script, "--port-file", self.port_file, "--transcript", self.transcript_file,
             "--quiet", "--idle-timeout", "60", *arguments], stdout=subprocess.DEVNULL)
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
        self.stop()
        raise RuntimeError("%s did not start" % os.path.basename(self.process.args[1]))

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
