#!/usr/bin/env python3
"""A small HTTPS server on 127.0.0.1 for what a real web server will not do.

Files under --root are served at their path. Paths under /x/ are scenarios:
  /x/status/CODE          that status with a short text body
  /x/echo                 the request's headers as a JSON object
  /x/slow?bytes=N&ms=M    N bytes, one per M milliseconds
  /x/slow/MS/FILE         FILE from --root, one byte per MS milliseconds
  /x/stall                headers and a few bytes, then silence (?s=SECONDS, or /x/stall/S)
  /x/cut?bytes=N          announces N bytes, sends half, closes
  /x/cut/FILE             FILE from --root, announced whole, half of it sent
  /x/big?bytes=N          N bytes
  /x/redirect?to=URL      302 to URL
  /x/to-http/PATH         302 to http:// on the same port and PATH
  /x/hops?n=N             N redirects to itself, then 200
  /x/collector/MS         a collector slow to answer: after MS milliseconds a GET (the
                          resume query) gets "0" and a POST (a batch of rows) gets 200
The path forms serve requests that carry their own query (the game adds one).
Every request is appended as one JSON line to --log (method, path, headers)."""
import argparse
import json
import os
import ssl
import sys
import threading
import time
import urllib.parse
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def record(self):
        line = {"method": self.command, "path": self.path,
                "headers": {k.lower(): v for k, v in self.headers.items()}}
        with self.server.log_lock, open(self.server.log_path, "a") as f:
            f.write(json.dumps(line) + "\n")

    def send_body(self, code, body, ctype="application/octet-stream", extra=()):
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for k, v in extra:
            self.send_header(k, v)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def do_GET(self):
        self.record()
        url = urllib.parse.urlsplit(self.path)
        q = dict(urllib.parse.parse_qsl(url.query))
        parts = url.path.split("/")
        if url.path.startswith("/x/"):
            return self.scenario(parts[2], parts[3:], q)
        rel = urllib.parse.unquote(url.path).lstrip("/")
        body = self.root_file(rel)
        if body is None:
            return self.send_body(404, b"not found", "text/plain")
        etag = '"%08x"' % zlib.crc32(body)
        if self.headers.get("If-None-Match") == etag:
            self.send_response(304)
            self.send_header("ETag", etag)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        self.send_body(200, body, extra=[("ETag", etag)])

    def do_POST(self):
        self.record()
        url = urllib.parse.urlsplit(self.path)
        parts = url.path.split("/")
        length = int(self.headers.get("Content-Length", "0"))
        self.rfile.read(length)
        if url.path.startswith("/x/collector/"):
            time.sleep(int(parts[3]) / 1000.0)
            return self.send_body(200, b"", "text/plain")
        self.send_body(405, b"no POST here", "text/plain")

    def root_file(self, rel):
        path = os.path.realpath(os.path.join(self.server.root, rel))
        if not path.startswith(self.server.root + os.sep) or not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def scenario(self, name, rest, q):
        n = int(q.get("bytes", "0")) if "bytes" in q else 0
        if name == "status":
            code = int(rest[0])
            if code in (204, 304):
                self.send_response(code)
                self.end_headers()
                return
            return self.send_body(code, b"status %d" % code, "text/plain")
        if name == "collector":
            time.sleep(int(rest[0]) / 1000.0)
            return self.send_body(200, b"0\n", "text/tab-separated-values")
        if name == "echo":
            body = json.dumps({k.lower(): v for k, v in self.headers.items()}).encode()
            return self.send_body(200, body, "application/json")
        if name == "big":
            return self.send_body(200, b"x" * n)
        if name == "slow":
            ms = int(rest[0]) if rest else int(q.get("ms", "100"))
            body = self.root_file("/".join(rest[1:])) if len(rest) > 1 else b"x" * n
            if body is None:
                return self.send_body(404, b"not found", "text/plain")
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            for i in range(len(body)):
                self.wfile.write(body[i:i + 1])
                self.wfile.flush()
                time.sleep(ms / 1000.0)
            return
        if name == "stall":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"xxxx")
            self.wfile.flush()
            time.sleep(float(rest[0]) if rest else float(q.get("s", "60")))
            return
        if name == "cut":
            body = self.root_file("/".join(rest)) if rest else b"x" * n
            if body is None:
                return self.send_body(404, b"not found", "text/plain")
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[:len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        if name == "redirect":
            self.send_response(302)
            self.send_header("Location", q["to"])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if name == "to-http":
            port = self.server.server_address[1]
            self.send_response(302)
            self.send_header("Location", "http://127.0.0.1:%d/%s" % (port, "/".join(rest)))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if name == "hops":
            left = int(q.get("n", "0"))
            if left > 0:
                self.send_response(302)
                self.send_header("Location", "/x/hops?n=%d" % (left - 1))
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            return self.send_body(200, b"arrived", "text/plain")
        self.send_body(404, b"no such scenario", "text/plain")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cert", required=True)
    ap.add_argument("--key", required=True)
    ap.add_argument("--root", required=True)
    ap.add_argument("--log", required=True)
    ap.add_argument("--port-file", required=True)
    a = ap.parse_args()
    srv = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    srv.daemon_threads = True
    srv.root = os.path.realpath(a.root)
    srv.log_path = a.log
    srv.log_lock = threading.Lock()
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(a.cert, a.key)
    srv.socket = ctx.wrap_socket(srv.socket, server_side=True)
    tmp = a.port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(srv.server_address[1]))
    os.rename(tmp, a.port_file)
    try:
        srv.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
