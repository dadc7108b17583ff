"""A local HTTPS server for the HTTP client's tests.

Usage: https_test_server.py CERT KEY ROOT LOG PORTS

Serves on 127.0.0.1 with the given certificate, and opens a second, plain-TCP listener
that only records connections (nothing may ever reach it). Writes "HTTPS_PORT PLAIN_PORT"
to PORTS once both listen, and appends one line per request to LOG:
"GET /path" or "POST /path BODY", and "PLAIN connection" for the plain listener.
Ends when its parent process ends or on SIGTERM.

  GET  /files/NAME    the file ROOT/NAME with its length
  GET  /stream/NAME   the file ROOT/NAME without a length, ended by closing the connection
  GET  /cut/NAME      the length of ROOT/NAME, then only its first half, then the connection closes
  GET  /wp/download/updates/release_list.xml   the file ROOT/release_list.xml
  GET  /slow         the file ROOT/release_list.xml after three seconds
  GET  /to-http       302 to http://127.0.0.1:PLAIN_PORT/x
  GET  /to-https      302 to /files/small.txt on this server
  GET  /stall         reads the request and never answers
  GET  /error         500 with a small HTML page
  GET  anything else  404 with a small HTML page
  POST any path       200, body "PATH\\nBODY"
"""

import http.server
import os
import signal
import socket
import ssl
import sys
import threading
import time

cert, key, root, log_path, ports_path = sys.argv[1:6]
log_lock = threading.Lock()
never = threading.Event()


def log(line):
    with log_lock:
        with open(log_path, "a", encoding="utf-8") as f:
            f.write(line + "\n")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def send_body(self, status, body, length=True, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        if length:
            self.send_header("Content-Length", str(len(body)))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        self.wfile.write(body)

    def raw_path(self):
        # As sent: the request handler folds leading slashes of self.path into one.
        return self.requestline.split(" ")[1]

    def do_GET(self):
        log("GET " + self.raw_path())
        if self.path == "/slow":
            time.sleep(3)
            self.path = "/files/release_list.xml"
        if self.path == "/wp/download/updates/release_list.xml":
            self.path = "/files/release_list.xml"
        if self.path.startswith("/files/") or self.path.startswith("/stream/"):
            name = self.path.split("/", 2)[2]
            try:
                with open(os.path.join(root, name), "rb") as f:
                    body = f.read()
            except OSError:
                self.send_body(404, b"<html><body>no such file</body></html>")
                return
            self.send_body(200, body, length=self.path.startswith("/files/"))
        elif self.path.startswith("/cut/"):
            with open(os.path.join(root, self.path.split("/", 2)[2]), "rb") as f:
                body = f.read()
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
        elif self.path == "/to-http":
            self.send_body(302, b"", headers=[("Location", "http://127.0.0.1:%d/x" % plain_port)])
        elif self.path == "/to-https":
            self.send_body(302, b"", headers=[("Location", "/files/small.txt")])
        elif self.path == "/stall":
            never.wait()
        elif self.path == "/error":
            self.send_body(500, b"<html><body>internal server error</body></html>")
        else:
            self.send_body(404, b"<html><body>no such page</body></html>")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length) if length else b""
        log("POST " + self.raw_path() + " " + body.decode("utf-8", "replace"))
        self.send_body(200, self.path.encode() + b"\n" + body)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # Refused handshakes and dropped connections are what several tests are about.
        pass


context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server = Server(("127.0.0.1", 0), Handler)
# The handshake runs on each connection's own thread, so one stalled client holds up no other.
server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)

plain = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
plain.bind(("127.0.0.1", 0))
plain.listen(16)
plain_port = plain.getsockname()[1]


def accept_plain():
    while True:
        connection, _ = plain.accept()
        log("PLAIN connection")
        connection.close()


def watch_parent(parent):
    while os.getppid() == parent:
        time.sleep(0.2)
    os._exit(0)


signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
threading.Thread(target=accept_plain, daemon=True).start()
threading.Thread(target=watch_parent, args=(os.getppid(),), daemon=True).start()
with open(ports_path + ".tmp", "w") as f:
    f.write("%d %d\n" % (server.server_address[1], plain_port))
os.rename(ports_path + ".tmp", ports_path)
server.serve_forever()
