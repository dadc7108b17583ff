"""A local HTTPS assistant service for the assistant's tests.

Usage: assistant_test_server.py CERT KEY ROOT LOG PORTS

Serves on 127.0.0.1 with the given certificate; writes "HTTPS_PORT 0" to PORTS once it
listens, and appends one tab-separated line per request to LOG:

  POST PATH API_KEY_HEX CONTENT_TYPE HEADER_NAMES JSON THREAD_ID QUERY_HEX
  GET PATH

where JSON is "json" when the body parsed as a JSON object with exactly the string members
thread_id and query, else "bad"; HEADER_NAMES lists the request's header names, lower case,
comma-separated. The reply to a POST follows the file ROOT/mode:

  stream     200 without a length: each line of ROOT/pieces (hex bytes) sent and flushed
             on its own, ROOT/pause seconds apart (default 0.05), then the connection closes
  silent     never answers
  status500  500 with an HTML error page
  redirect   302 to https://127.0.0.1:PORT/elsewhere on this server
Ends when its parent process ends or on SIGTERM.
"""

import http.server
import json
import os
import signal
import ssl
import sys
import threading
import time

cert, key, root, log_path, ports_path = sys.argv[1:6]
log_lock = threading.Lock()
never = threading.Event()


def log(fields):
    with log_lock:
        with open(log_path, "a", encoding="utf-8") as f:
            f.write("\t".join(fields) + "\n")


def read(name, default=""):
    try:
        with open(os.path.join(root, name), encoding="utf-8") as f:
            return f.read().strip()
    except OSError:
        return default


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        log(["GET", self.path])
        self.send_response(404)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length) if length else b""
        verdict, thread_id, query = "bad", "", b""
        try:
            parsed = json.loads(body.decode("utf-8"))
            if (isinstance(parsed, dict) and sorted(parsed) == ["query", "thread_id"]
                    and all(isinstance(v, str) for v in parsed.values())):
                verdict, thread_id, query = "json", parsed["thread_id"], parsed["query"].encode("utf-8")
        except ValueError:
            pass
        names = ",".join(name.lower() for name in self.headers.keys())
        log(["POST", self.path, self.headers.get("api-key", "").encode("utf-8").hex(),
             self.headers.get("Content-Type", ""), names, verdict, thread_id, query.hex()])
        mode = read("mode", "stream")
        if mode == "silent":
            never.wait()
        elif mode == "status500":
            page = b"<html><body>server error page</body></html>"
            self.send_response(500)
            self.send_header("Content-Length", str(len(page)))
            self.end_headers()
            self.wfile.write(page)
        elif mode == "redirect":
            self.send_response(302)
            self.send_header("Location", "https://127.0.0.1:%d/elsewhere" % server.server_address[1])
            self.send_header("Content-Length", "0")
            self.end_headers()
        else:
            self.send_response(200)
            self.send_header("Content-Type", "text/markdown; charset=utf-8")
            self.send_header("Connection", "close")
            self.close_connection = True
            self.end_headers()
            self.wfile.flush()
            pause = float(read("pause", "0.05"))
            for line in read("pieces").splitlines():
                self.wfile.write(bytes.fromhex(line))
                self.wfile.flush()
                time.sleep(pause)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass


context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server = Server(("127.0.0.1", 0), Handler)
server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)


def watch_parent(parent):
    while os.getppid() == parent:
        time.sleep(0.2)
    os._exit(0)


signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
threading.Thread(target=watch_parent, args=(os.getppid(),), daemon=True).start()
with open(ports_path + ".tmp", "w") as f:
    f.write("%d 0\n" % server.server_address[1])
os.rename(ports_path + ".tmp", ports_path)
server.serve_forever()
