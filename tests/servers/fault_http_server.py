#!/usr/bin/env python3
"""A loopback HTTP(S) server for download tests, with switches for the faults a download must survive.

Serves the files under --root. The first path segment may name a fault:
  /status/<code>/<file>  answer <code> with the file (or a small page) as body
  /nolength/<file>       the file without Content-Length, ended by closing the connection
  /empty                 200 with Content-Length 0
  /short/<file>          Content-Length of the whole file, half of it sent, connection closed
  /drop/<file>           half of the file, then the connection is reset
  /noanswer/<file>       the request is read and never answered
  /stall/<file>          headers and the first bytes, then nothing
  /slow/<file>           the file in small pieces with pauses (a download that takes a while)
With --proxied-only, a request that did not come through a proxy (no Via header) gets 403 and its
connection is closed.
Every request line is appended to --log. The chosen port is written to --port-file once listening;
the server ends when that file is removed (the test's folder goes away) or after --lifetime seconds,
since a Windows test under Wine can start a Linux program but not wait for it or end it.
"""
import argparse
import http.server
import os
import socket
import socketserver
import ssl
import struct
import subprocess
import sys
import threading
import time

FAULTS = {"status", "nolength", "empty", "short", "drop", "noanswer", "stall", "slow"}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def record(self):
        with self.server.log_lock, open(self.server.log_path, "a") as log:
            log.write("%s %s\n" % (self.command, self.path))

    def file_bytes(self, relative):
        relative = relative.split("?", 1)[0]
        path = os.path.normpath(os.path.join(self.server.root, relative))
        if not path.startswith(os.path.abspath(self.server.root)) or not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def send_body(self, code, body, length=True, keep_alive=True):
        self.send_response(code)
        self.send_header("Content-Type", "application/octet-stream")
        if length:
            self.send_header("Content-Length", str(len(body)))
        if not length or not keep_alive:
            self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def do_GET(self):
        self.record()
        if self.server.proxied_only and "Via" not in self.headers:
            # Like a network that only lets the proxy out: nothing of a direct attempt stays open.
            # Wine's WinINet pools connections by the origin server alone, so a kept direct
            # connection would later carry a request meant for the proxy.
            self.send_body(403, b"<html>only through the proxy</html>", keep_alive=False)
            return
        parts = self.path.lstrip("/").split("/", 1)
        fault = parts[0] if parts[0] in FAULTS else None
        rest = (parts[1] if len(parts) > 1 else "") if fault else self.path.lstrip("/")
        if fault == "status":
            code, _, name = rest.partition("/")
            body = self.file_bytes(name) or ("<html>%s error page</html>" % code).encode()
            self.send_body(int(code), body)
            return
        if fault == "empty":
            self.send_body(200, b"")
            return
        if fault == "noanswer":
            time.sleep(3600)
            return
        body = self.file_bytes(rest)
        if body is None:
            self.send_body(404, b"<html>not found</html>")
            return
        if fault is None:
            self.send_body(200, body)
        elif fault == "nolength":
            self.send_body(200, body, length=False)
            self.close_connection = True
        elif fault in ("short", "drop", "stall"):
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            if fault == "stall":
                time.sleep(3600)
            elif fault == "drop":
                self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.close_connection = True
        elif fault == "slow":
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            for i in range(0, len(body), 4096):
                self.wfile.write(body[i : i + 4096])
                self.wfile.flush()
                time.sleep(0.05)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        pass  # clients that hang up (strategies that lost a race) are expected


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--tls-dir", help="serve HTTPS with a self-signed certificate made here by openssl")
    parser.add_argument("--lifetime", type=float, default=900)
    parser.add_argument("--proxied-only", action="store_true")
    args = parser.parse_args()
    server = Server(("127.0.0.1", 0), Handler)
    server.root = os.path.abspath(args.root)
    server.log_path = args.log
    server.log_lock = threading.Lock()
    server.proxied_only = args.proxied_only
    if args.tls_dir:
        cert = os.path.join(args.tls_dir, "cert.pem")
        key = os.path.join(args.tls_dir, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                        "/CN=updates.invalid", "-keyout", key, "-out", cert], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    port = server.server_address[1]
    with open(args.port_file + ".tmp", "w") as f:
        f.write(str(port))
    os.rename(args.port_file + ".tmp", args.port_file)
    threading.Thread(target=watch_file, args=(args.port_file, args.lifetime), daemon=True).start()
    server.serve_forever()


def watch_file(path, lifetime):
    end = time.time() + lifetime
    while os.path.exists(path) and time.time() < end:
        time.sleep(0.2)
    os._exit(0)


if __name__ == "__main__":
    main()
