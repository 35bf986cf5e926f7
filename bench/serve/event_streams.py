"""Fifty clients hold event streams of `lxgenicam serve` open for a minute while another writes
features and reads them: every stream hears the changes, every request is answered, and the
server's memory does not grow.

    /usr/bin/python3 bench/serve/event_streams.py --tool build/bin/lxgenicam [--streams 50] [--seconds 60]

Prints the server's resident memory before the streams, once they are open and warm (after the
first few hundred writes), every ten seconds and after they close; exits 1 when a request failed, a stream missed the last change or
the memory grew by more than --max-growth-kib while the streams were open.
"""

import argparse
import json
import socket
import subprocess
import sys
import threading
import time
import urllib.request

WARM_WRITES = 500


def resident_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return -1


class Stream(threading.Thread):
    """One client of GET /api/events: keeps the last value told of Width."""

    def __init__(self, port):
        super().__init__(daemon=True)
        self.sock = socket.create_connection(("127.0.0.1", port))
        self.sock.sendall(("GET /api/events HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % port).encode())
        self.width = None
        self.events = 0
        self.opened = threading.Event()

    def run(self):
        pending = b""
        try:
            while True:
                data = self.sock.recv(65536)
                if not data:
                    return
                pending += data
                if b": open" in pending:
                    self.opened.set()
                *lines, pending = pending.split(b"\n")
                for line in lines:
                    if line.startswith(b"data: "):
                        change = json.loads(line[6:])
                        self.events += 1
                        if change["name"] == "Width":
                            self.width = change["value"]
        except OSError:
            return

    def close(self):
        self.sock.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tool", default="build/bin/lxgenicam")
    parser.add_argument("--streams", type=int, default=50)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--max-growth-kib", type=int, default=1024)
    arguments = parser.parse_args()

    server = subprocess.Popen([arguments.tool, "serve", "--port", "0"], stdout=subprocess.PIPE, text=True)
    try:
        url = server.stdout.readline().split()[-1]
        port = int(url.rstrip("/").rsplit(":", 1)[1])

        def request(method, path, body=None):
            data = None if body is None else json.dumps(body).encode()
            sent = urllib.request.Request(url + path, data=data, method=method,
                                          headers={"Content-Type": "application/json"})
            with urllib.request.urlopen(sent, timeout=10) as answer:
                return json.load(answer)

        before = resident_kib(server.pid)
        streams = [Stream(port) for _ in range(arguments.streams)]
        for stream in streams:
            stream.start()
        for stream in streams:
            if not stream.opened.wait(10):
                raise SystemExit("a stream did not open")

        failures = 0
        requests = 0
        width = 16

        def drive(seconds=None, writes=None, report=None):
            nonlocal failures, requests, width
            end = time.monotonic() + (seconds or 1e9)
            next_report = time.monotonic() + 10
            written = 0
            while time.monotonic() < end and (writes is None or written < writes):
                written += 1
                width = 16 if width >= 1920 else width + 16
                try:
                    if request("PUT", "api/features/Width", {"value": width})["value"] != width:
                        failures += 1
                    request("GET", "api/features?category=ImageFormatControl")
                except OSError as error:
                    failures += 1
                    print("request failed:", error, file=sys.stderr)
                requests += 2
                time.sleep(0.01)
                if report and time.monotonic() >= next_report:
                    report()
                    next_report += 10

        # Warm: the server keeps the last changes for streams that fall behind (some 3 a write),
        # and each worker's first allocations stay with it.
        drive(writes=WARM_WRITES)
        warm = resident_kib(server.pid)
        started = time.monotonic()
        print("resident memory: %d KiB before the streams, %d KiB with %d streams open and warm"
              % (before, warm, arguments.streams))
        drive(arguments.seconds, report=lambda: print("  after %3.0f s: %d KiB" % (time.monotonic() - started,
                                                                           resident_kib(server.pid))))
        time.sleep(1)
        end = resident_kib(server.pid)
        missed = sum(1 for stream in streams if stream.width != width)
        events = sum(stream.events for stream in streams)
        for stream in streams:
            stream.close()
        time.sleep(2)
        closed = resident_kib(server.pid)
        print("  at the end: %d KiB (%+d KiB while open); %d KiB once the streams closed" % (end, end - warm, closed))
        print("%d requests, %d failed; %d changes told to the streams, %d streams missed the last"
              % (requests, failures, events, missed))
        healthy = request("GET", "api/device")["usable"]
        ok = failures == 0 and missed == 0 and end - warm <= arguments.max_growth_kib and healthy
        print("OK" if ok else "FAILED")
        return 0 if ok else 1
    finally:
        server.terminate()
        server.wait(timeout=10)


if __name__ == "__main__":
    sys.exit(main())
