#!/usr/bin/env python3
"""A small stand-in for a report server, to try the print service with.

    python3 examples/server.py [--port 8000]

It serves the example page and, the way a report server does:
  GET  /report/orders.vxr             the template, in the reply envelope
  GET  /report/orders.json            the data set, in the reply envelope
  POST /demo/qjServlet?...            the finished result, compressed and hex-encoded
  GET  /demo/api/vogReport/globalevent/execute?...   print events of a result
  POST /demo/api/vogReport/cellEvent/execute         (answered with success)
  POST /log                           a line of the page's activity, printed here
Only the Python standard library is used. Port 0 takes any free port.
"""

import argparse
import http.server
import json
import os
import sys
import urllib.parse
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CONTEXT = "demo"   # the report server's web context root, as the page names it

PAGES = {
    "/": ("page.html", "text/html; charset=utf-8"),
    "/page.html": ("page.html", "text/html; charset=utf-8"),
}
ENVELOPED = {
    "/report/orders.vxr": "orders.vxr",
    "/report/orders.json": "orders.json",
}


def read(name):
    with open(os.path.join(HERE, name), "rb") as file:
        return file.read()


def reply_envelope(content):
    """Template and data travel as {"success": true, "content": ...}."""
    return json.dumps({"success": True, "content": content}, ensure_ascii=False).encode("utf-8")


def result_envelope(xml):
    """A finished result: <R> with the plain length (UZL), the zlib length (ZL)
    and the zlib stream as upper-case hexadecimal (D)."""
    packed = zlib.compress(xml)
    return ("<R><UZL>%d</UZL><ZL>%d</ZL><D>%s</D></R>"
            % (len(xml), len(packed), packed.hex().upper())).encode("ascii")


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "ReportStandIn/1"

    def log_message(self, fmt, *args):
        sys.stdout.write("%s %s\n" % (self.command, urllib.parse.urlsplit(self.path).path))
        sys.stdout.flush()

    def answer(self, status, body, content_type):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(min(length, 1 << 20))

    def route(self):
        path = urllib.parse.urlsplit(self.path).path
        if path in PAGES:
            name, content_type = PAGES[path]
            return self.answer(200, read(name), content_type)
        if path in ENVELOPED:
            text = read(ENVELOPED[path]).decode("utf-8")
            # The data set may also be sent as a JSON object; text works for both.
            return self.answer(200, reply_envelope(text), "application/json; charset=utf-8")
        if path == "/%s/qjServlet" % CONTEXT:
            return self.answer(200, result_envelope(read("result.xml")), "text/xml")
        if path.startswith("/%s/api/vogReport/" % CONTEXT):
            return self.answer(200, json.dumps({"success": True}).encode(), "application/json")
        return self.answer(404, b"not found", "text/plain")

    def do_GET(self):
        self.route()

    def do_POST(self):
        body = self.read_body()
        if urllib.parse.urlsplit(self.path).path == "/log":
            sys.stdout.write("page: %s\n" % body.decode("utf-8", "replace"))
            sys.stdout.flush()
            return self.answer(204, b"", "text/plain")
        self.route()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=8000)
    options = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", options.port), Handler)
    origin = "http://127.0.0.1:%d" % server.server_address[1]
    print("Example page: %s/" % origin)
    print("Its origin, for ~/.vogprint/VogServer.ini [Origins] allowed=: %s" % origin)
    sys.stdout.flush()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
