#!/usr/bin/env python3
"""A stand-in for the print scheduler's socket, for the tests of a print whose
scheduler stops answering or drops the connection.

  cups-gate.py LISTEN UPSTREAM [ACTION OPERATION]

Listens on the Unix socket LISTEN and passes the bytes of every connection both
ways to the scheduler's socket UPSTREAM. With ACTION and OPERATION, every
request for the IPP operation OPERATION (create-job, send-document) is met as
ACTION says; the scheduler sees none of its bytes:
  stall   the request is held and nothing more of the client's is read: no
          answer comes
  drop    the connection is closed, the scheduler's side too
Each request met so is told on standard output ("stall create-job"), so that
a test sees that its case happened. The gate runs until it is stopped (TERM).
"""

import os
import socket
import sys
import threading

OPERATIONS = {"create-job": 0x0005, "send-document": 0x0006}


def say(text):
    print(text, flush=True)


class RequestReader:
    """Reads the client's side of a connection as HTTP requests, each a head
    and a body, plain (Content-Length) or in chunks, and tells each request's
    IPP operation from the first four bytes of its body."""

    def __init__(self):
        self.buffer = b""
        self.state = "head"   # head, size (of a chunk), data, data-end (its line end), trailer
        self.remaining = 0   # bytes of the body, or of the chunk, still to come
        self.chunked = False
        self.body_start = b""
        self.held = b""   # the bytes of a request whose operation is not known yet

    def feed(self, data):
        """Yields (bytes, operation) as far as the bytes read so far go: the
        bytes to pass on, and with them the operation of the request they
        begin. A request's bytes are held until its operation is known, so a
        scheduler never sees a request the gate stalls or drops."""
        self.buffer += data
        while self.buffer:
            operation = None
            if self.state == "data":
                piece = self.take(self.remaining)
                self.remaining -= len(piece)
                if self.remaining == 0:
                    self.state = "data-end" if self.chunked else "head"
                operation = self.operation_in(piece)
            else:
                mark = b"\r\n\r\n" if self.state == "head" else b"\r\n"
                end = self.buffer.find(mark)
                if end < 0:
                    return   # the rest of the line comes with the next bytes
                piece = self.take(end + len(mark))
                self.after(piece[:end])
            self.held += piece
            if operation is not None or not self.deciding():
                yield self.held, operation
                self.held = b""

    def deciding(self):
        """Whether a request's body has begun and its operation is not known yet."""
        return self.state != "head" and len(self.body_start) < 4

    def take(self, count):
        piece, self.buffer = self.buffer[:count], self.buffer[count:]
        return piece

    def operation_in(self, piece):
        if len(self.body_start) >= 4:
            return None
        self.body_start += piece[: 4 - len(self.body_start)]
        return int.from_bytes(self.body_start[2:4], "big") if len(self.body_start) == 4 else None

    def after(self, text):
        """Moves on after a head or a line of a chunked body."""
        if self.state == "head":
            fields = {}
            for line in text.split(b"\r\n")[1:]:
                name, _, value = line.partition(b":")
                fields[name.strip().lower()] = value.strip().lower()
            self.chunked = b"chunked" in fields.get(b"transfer-encoding", b"")
            self.remaining = int(fields.get(b"content-length") or b"0")
            self.body_start = b""
            self.state = "size" if self.chunked else ("data" if self.remaining > 0 else "head")
        elif self.state == "size":
            self.remaining = int(text.split(b";")[0], 16)
            self.state = "data" if self.remaining > 0 else "trailer"
        elif self.state == "data-end":
            self.state = "size"
        elif text == b"":   # the trailer's blank line ends the request
            self.state = "head"


def pass_answers(upstream, client):
    """The scheduler's bytes to the client, until either side closes."""
    try:
        while True:
            data = upstream.recv(65536)
            if not data:
                break
            client.sendall(data)
    except OSError:
        pass
    close_both(client, upstream)


def close_both(*sockets):
    for sock in sockets:
        try:
            sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        sock.close()


def serve(client, upstream_path, action, operation):
    upstream = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        upstream.connect(upstream_path)
    except OSError as error:
        say(f"no scheduler at {upstream_path}: {error}")
        client.close()
        return
    threading.Thread(target=pass_answers, args=(upstream, client), daemon=True).start()
    reader = RequestReader()
    try:
        while True:
            data = client.recv(65536)
            if not data:
                break
            for piece, met in reader.feed(data):
                if met is not None and met == OPERATIONS.get(operation):
                    say(f"{action} {operation}")
                    if action == "drop":
                        close_both(client, upstream)
                        return
                    threading.Event().wait()   # stalled: the connection stays open, unread
                upstream.sendall(piece)
    except OSError:
        pass
    close_both(client, upstream)


def main():
    if len(sys.argv) not in (3, 5) or (len(sys.argv) == 5 and (sys.argv[3] not in ("stall", "drop")
                                                               or sys.argv[4] not in OPERATIONS)):
        sys.stderr.write(__doc__)
        return 2
    listen_path, upstream_path = sys.argv[1], sys.argv[2]
    action, operation = (sys.argv[3], sys.argv[4]) if len(sys.argv) == 5 else (None, None)
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    # Made under its final name only once it listens: its presence tells the
    # test that the gate is ready.
    building = listen_path + ".new"
    if os.path.lexists(building):
        os.unlink(building)
    listener.bind(building)
    listener.listen(16)
    os.rename(building, listen_path)
    while True:
        client, _ = listener.accept()
        threading.Thread(target=serve, args=(client, upstream_path, action, operation), daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
