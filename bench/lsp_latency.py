#!/usr/bin/env python3
"""Latency of the language server: from the last didChange of a program to
its publishDiagnostics.

    bench/lsp_latency.py [--tavo PATH] [--lines N] [--edits N]

Writes a program of N lines (default 5000) with gen_source.py into a fresh
directory, starts `tavo lsp`, opens the program and then edits it like a
typist: single edits (each waits for its diagnostics), and bursts of ten
edits 20 ms apart of which only the last is waited for (the earlier ones are
superseded). Then asks for the semantic tokens and the inlay hints of the
whole program. Prints the median, the 90th percentile and the maximum. Then
one message of --changes edits at as many lines (an editor's replace-all):
the time until the server answers the request sent after it.

Measured on the release build (15 cores of an AMD EPYC, nothing pinned), in
milliseconds, median / p90:

    lines   single edit   burst       semantic tokens   inlay hints
    5,000   32.8 / 33.5   31.0 / 33.6   2.4 / 2.6         8.4 / 9.5
    10,000  39.1 / 39.7   38.1 / 39.7   6.3 / 6.9        23.1 / 29.9

The edits include the 25 ms the server waits after the last one.
"""

import argparse
import json
import os
import select
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


class Server:
    def __init__(self, command):
        self.proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.buffer = b""
        self.next_id = 1
        self.arrived = 0.0

    def send(self, message):
        body = json.dumps(message).encode()
        self.proc.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        self.proc.stdin.flush()

    def notify(self, method, params):
        self.send({"jsonrpc": "2.0", "method": method, "params": params})

    def request(self, method, params):
        rid = self.next_id
        self.next_id += 1
        self.send({"jsonrpc": "2.0", "id": rid, "method": method, "params": params})
        return self.wait(lambda m: m.get("id") == rid)

    def read(self, timeout):
        deadline = time.monotonic() + timeout
        while True:
            end = self.buffer.find(b"\r\n\r\n")
            if end >= 0:
                length = int(self.buffer[:end].split(b":")[1])
                if len(self.buffer) >= end + 4 + length:
                    body = self.buffer[end + 4:end + 4 + length]
                    self.buffer = self.buffer[end + 4 + length:]
                    # When the whole message was in, before this side parses it.
                    self.arrived = time.monotonic()
                    return json.loads(body)
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.proc.stdout], [], [], left)[0]:
                raise TimeoutError("no message from the server in time")
            chunk = os.read(self.proc.stdout.fileno(), 1 << 16)
            if not chunk:
                raise EOFError("the server ended")
            self.buffer += chunk

    def wait(self, match, timeout=60):
        while True:
            m = self.read(timeout)
            if match(m):
                return m


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tavo", default=os.path.join(HERE, "..", "build-release", "tools", "tavo", "tavo"))
    ap.add_argument("--lines", type=int, default=5000)
    ap.add_argument("--edits", type=int, default=30)
    ap.add_argument("--changes", type=int, default=1000)
    args = ap.parse_args()

    work = tempfile.mkdtemp(prefix="tavo-lsp-bench-")
    subprocess.run([sys.executable, os.path.join(HERE, "gen_source.py"), str(args.lines), work],
                   check=True)
    path = os.path.join(work, "bench.hll")
    with open(path, encoding="latin-1") as f:
        text = f.read()
    lines = text.split("\n")
    uri = "file://" + path

    server = Server([args.tavo, "lsp"])
    server.request("initialize", {"processId": os.getpid(), "rootUri": "file://" + work,
                                  "capabilities": {}})
    server.notify("initialized", {})
    server.notify("textDocument/didOpen", {"textDocument": {
        "uri": uri, "languageId": "tavo", "version": 1, "text": text}})
    first = server.wait(lambda m: m.get("method") == "textDocument/publishDiagnostics"
                        and m["params"]["uri"] == uri)
    errors = len(first["params"]["diagnostics"])
    version = 1

    # Edits append a comment character to a line in the middle, so the
    # program stays the same and every compile does the whole work.
    line = len(lines) // 2
    column = len(lines[line])

    def edit():
        nonlocal version, column
        version += 1
        server.notify("textDocument/didChange", {
            "textDocument": {"uri": uri, "version": version},
            "contentChanges": [{"range": {"start": {"line": line, "character": column},
                                          "end": {"line": line, "character": column}},
                                "text": " ;" if column == len(lines[line]) else "x"}]})
        column += 2 if column == len(lines[line]) else 1
        return time.monotonic()

    def published(v):
        return lambda m: (m.get("method") == "textDocument/publishDiagnostics"
                          and m["params"]["uri"] == uri and m["params"].get("version") == v)

    single, burst = [], []
    for _ in range(args.edits):
        t0 = edit()
        server.wait(published(version))
        single.append((time.monotonic() - t0) * 1000)
    for _ in range(max(1, args.edits // 3)):
        for _ in range(9):
            edit()
            time.sleep(0.02)
        t0 = edit()
        server.wait(published(version))
        burst.append((time.monotonic() - t0) * 1000)

    # Requests over the whole program, each answered from the last compile:
    # the time until the whole answer has arrived.
    whole = {"start": {"line": 0, "character": 0}, "end": {"line": len(lines), "character": 0}}
    requests = {
        "semantic tokens": ("textDocument/semanticTokens/full", {"textDocument": {"uri": uri}}),
        "inlay hints": ("textDocument/inlayHint", {"textDocument": {"uri": uri}, "range": whole}),
    }
    answered = {}
    for name, (method, params) in requests.items():
        times = []
        for _ in range(args.edits):
            t0 = time.monotonic()
            server.request(method, params)
            times.append((server.arrived - t0) * 1000)
        answered[name] = times

    many = None
    if args.changes > 0:
        # The same word replaced at lines spread over the program; the
        # lines before the edited middle line are left as they were.
        step = max(1, line // args.changes)
        changes = [{"range": {"start": {"line": k, "character": 0},
                              "end": {"line": k, "character": 0}}, "text": ";"}
                   for k in range(0, step * args.changes, step)][:args.changes]
        version += 1
        t0 = time.monotonic()
        server.notify("textDocument/didChange", {
            "textDocument": {"uri": uri, "version": version}, "contentChanges": changes})
        server.request("textDocument/documentSymbol", {"textDocument": {"uri": uri}})
        many = ((time.monotonic() - t0) * 1000, len(changes))

    server.request("shutdown", None)
    server.notify("exit", None)
    server.proc.wait(timeout=10)

    print(f"program: {args.lines} lines, {len(text)} bytes, {errors} diagnostics")
    for name, values in [("single edit", single), ("last edit of a burst", burst)] + list(answered.items()):
        print(f"{name:>22}: median {statistics.median(values):6.1f} ms, "
              f"p90 {percentile(values, 90):6.1f} ms, max {max(values):6.1f} ms ({len(values)} runs)")
    if many:
        print(f"{many[1]} changes in one message: {many[0]:6.1f} ms to the next answer")


if __name__ == "__main__":
    main()
