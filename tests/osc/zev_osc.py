# A zev --osc run for the tests: the process, its port, and an OSC peer (python3-liblo)
# that sends from one port and collects what comes back to it.
import os
import signal
import subprocess
import threading
import time

import liblo


class zev_osc:
    def __init__(self, zev, patcher, *options, address='0'):
        self.proc = subprocess.Popen([zev, '--osc', address, *options, patcher, '/dev/null'],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        first = self.proc.stdout.readline().strip()
        if not first.startswith('osc udp://'):
            raise RuntimeError('zev did not start: ' + first + self.proc.stderr.read())
        self.url = first[4:]
        self.port = int(first.rsplit(':', 1)[1].rstrip('/'))
        self.out, self.err = [], []
        for stream, lines in ((self.proc.stdout, self.out), (self.proc.stderr, self.err)):
            threading.Thread(target=self._drain, args=(stream, lines), daemon=True).start()
        self.peer = peer()
        self.target = liblo.Address('127.0.0.1', self.port)

    @staticmethod
    def _drain(stream, lines):
        for line in stream:
            lines.append(line.rstrip('\n'))

    def send(self, path, *args):
        self.peer.server.send(self.target, path, *args)

    def send_bundle(self, *messages):
        self.peer.server.send(self.target, liblo.Bundle(*[liblo.Message(*m) for m in messages]))

    def ask(self, path, *args, count=None, quiet=0.3):
        """Sends a message and answers what came back: count messages, or all that came
        until nothing more did for quiet seconds."""
        self.peer.take()
        self.send(path, *args)
        return self.peer.wait(count, quiet)

    def close(self):
        self.proc.send_signal(signal.SIGTERM)
        status = self.proc.wait(timeout=10)
        time.sleep(0.1)
        return status


class peer:
    """An OSC endpoint on a port of its own; collects what it receives."""

    def __init__(self, port=0):
        self.server = liblo.Server(port) if port else liblo.Server()
        self.port = self.server.port
        self.got = []
        self.server.add_method(None, None, self._got)

    def _got(self, path, args, types, src):
        self.got.append((path, types, list(args)))

    def take(self):
        while self.server.recv(0):
            pass
        got, self.got = self.got, []
        return got

    def wait(self, count=None, quiet=0.3, limit=10.0):
        """What arrives: count messages (and any that follow within 50 ms), or with no
        count all that come until none has for quiet seconds; at most limit seconds."""
        end = time.monotonic() + limit
        while time.monotonic() < end:
            arrived = self.server.recv(int(quiet * 1000))
            if count is not None and len(self.got) >= count:
                while self.server.recv(50):
                    pass
                break
            if not arrived and count is None:
                break
        return self.take()

    def free(self):
        self.server.free()
