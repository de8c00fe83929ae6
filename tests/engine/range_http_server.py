#!/usr/bin/env python3
"""A small HTTP server for the URL reader's tests, on 127.0.0.1 and a free port.

    range_http_server.py ROOT LOG [CERTIFICATE KEY]

With a certificate and its key (PEM files), the server speaks HTTPS.
Serves the files under ROOT with byte ranges ("Range: bytes=N-" and "bytes=N-M",
answered 206 with Content-Range; a range past the end is answered 416). Writes the
port on the first line of its standard output once it listens, and one line per
request to LOG: the method, the path, then every request header as "Name: value",
tab-separated.

Paths with a special first part:
    /nolength/NAME   the file, without Content-Length (the body ends at the close)
    /slow/NAME       the file but for its last byte in 1024-byte pieces, 50 ms apart,
                     then nothing for 60 seconds (the body never ends by itself
                     before the minute is over)
    /stall/NAME      the headers, then nothing for 60 seconds
    /redirect?to=URL a 302 answer to URL
Anything else that names no file is answered 404.
"""
import http.server
import os
import re
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse

ROOT = os.path.abspath(sys.argv[1])
LOG = sys.argv[2]
LOG_LOCK = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, format, *args):
        pass

    def record(self):
        fields = [self.command, self.path] + ["%s: %s" % (k, v) for k, v in self.headers.items()]
        with LOG_LOCK:
            with open(LOG, "a", encoding="utf-8") as log:
                log.write("\t".join(fields) + "\n")

    def do_HEAD(self):
        self.serve(False)

    def do_GET(self):
        self.serve(True)

    def serve(self, with_body):
        self.record()
        url = urllib.parse.urlsplit(self.path)
        parts = url.path.lstrip("/").split("/", 1)
        mode = parts[0] if len(parts) == 2 and parts[0] in ("nolength", "slow", "stall") else ""
        if parts[0] == "redirect":
            target = urllib.parse.parse_qs(url.query).get("to", [""])[0]
            self.send_response(302)
            self.send_header("Location", target)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        name = urllib.parse.unquote(parts[1] if mode else url.path.lstrip("/"))
        path = os.path.abspath(os.path.join(ROOT, name))
        if not path.startswith(ROOT + os.sep) or not os.path.isfile(path):
            self.send_error(404)
            return
        with open(path, "rb") as f:
            data = f.read()

        start, end, status = 0, len(data), 200
        match = re.fullmatch(r"bytes=(\d+)-(\d*)", self.headers.get("Range", ""))
        if match:
            start = int(match.group(1))
            if match.group(2):
                end = min(end, int(match.group(2)) + 1)
            if start >= len(data):
                self.send_response(416)
                self.send_header("Content-Range", "bytes */%d" % len(data))
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            status = 206
        body = data[start:end]

        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Accept-Ranges", "bytes")
        if status == 206:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end - 1, len(data)))
        if mode != "nolength":
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if not with_body:
            return
        try:
            if mode == "stall":
                self.wfile.flush()
                time.sleep(60)
            elif mode == "slow":
                for i in range(0, len(body) - 1, 1024):
                    self.wfile.write(body[i:min(i + 1024, len(body) - 1)])
                    self.wfile.flush()
                    time.sleep(0.05)
                time.sleep(60)
            else:
                self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the reader stopped the transfer


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def exit_with_parent():
    # The test that started the server may end without stopping it (a crash).
    parent = os.getppid()
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


def main():
    threading.Thread(target=exit_with_parent, daemon=True).start()
    server = Server(("127.0.0.1", 0), Handler)
    if len(sys.argv) >= 5:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[3], sys.argv[4])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
