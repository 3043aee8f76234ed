#!/usr/bin/env python3
"""A local HTTP server for the downloader's tests: good and bad answers on 127.0.0.1.

    test_server.py LIFETIME_SECONDS

Listens on a free port, prints it on the first line of standard output, and stops by itself
after LIFETIME_SECONDS (so that a test that dies cannot leave it behind for long).
"""

import http.server
import socketserver
import sys
import threading
import time

ENTRIES = ["CanshowCustomPopup"] + ["%s%dUrl" % (kind, n) for n in range(1, 8) for kind in ("Game", "Image")]


def settings_list(entries):
    body = '<?xml version="1.0"?>\n<plist version="1.0">\n<dict>\n'
    for key, value in entries:
        body += "  <key>%s</key>\n  <string>%s</string>\n" % (key, value)
    return (body + "</dict>\n</plist>\n").encode()


FULL = settings_list([(k, "served-" + k) for k in ENTRIES])
# A boolean entry: one key more than values.
MALFORMED = FULL.replace(b"<dict>\n", b"<dict>\n  <key>Flag</key>\n  <true/>\n", 1)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, body, status=200):
        self.send_response(status)
        self.send_header("Content-Type", "application/xml")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = self.path.split("?")[0]
        try:
            if path == "/full":
                self.send_body(FULL)
            elif path == "/malformed":
                self.send_body(MALFORMED)
            elif path == "/status500":
                self.send_body(b"server trouble", 500)
            elif path == "/loop":
                self.redirect("/loop")
            elif path == "/to-file":
                self.redirect("file:///etc/hostname")
            elif path == "/to-full":
                self.redirect("/full")
            elif path == "/trickle":
                # Announces a whole list and sends a byte now and then.
                self.send_response(200)
                self.send_header("Content-Length", str(len(FULL)))
                self.end_headers()
                for byte in FULL:
                    self.wfile.write(bytes([byte]))
                    self.wfile.flush()
                    time.sleep(0.5)
            elif path == "/cut":
                # Announces the whole list, sends half and drops the connection.
                self.send_response(200)
                self.send_header("Content-Length", str(len(FULL)))
                self.end_headers()
                self.wfile.write(FULL[: len(FULL) // 2])
                self.wfile.flush()
                self.close_connection = True
            elif path == "/endless":
                # No length: the body runs until the connection closes, which it never does.
                self.send_response(200)
                self.send_header("Connection", "close")
                self.end_headers()
                chunk = b"<key>x</key>" * 5000
                while True:
                    self.wfile.write(chunk)
            else:
                self.send_body(b"not here", 404)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def redirect(self, where):
        self.send_response(302)
        self.send_header("Location", where)
        self.send_header("Content-Length", "0")
        self.end_headers()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    lifetime = float(sys.argv[1]) if len(sys.argv) > 1 else 120
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    threading.Timer(lifetime, server.shutdown).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
