#!/usr/bin/env python3
"""A stand-in for the print scheduler's socket, for the tests of a print whose
scheduler stops answering or drops the connection.

  cups-gate.py LISTEN UPSTREAM [ACTION OPERATION]...

Listens on the Unix socket LISTEN and passes the bytes of every connection both
ways to the scheduler's socket UPSTREAM. With an ACTION and an OPERATION, every
request for the IPP operation OPERATION (create-job, send-document,
get-job-attributes, cancel-job) is met as ACTION says; several pairs meet
several operations. The scheduler sees none of the request's bytes:
  stall        the request is held and nothing more of the client's is read:
               no answer comes
  drop         the connection is closed, the scheduler's side too
  garble       the client is answered with a line that is no HTTP, as a
               program other than a scheduler would answer, and the
               connection closed
or the scheduler gets the whole request, but the client never its answer:
  lose-answer  the connection is closed once the answer comes, both sides
  hold-answer  the answer is held: the connection stays open, silent
Each request met so is told on standard output ("stall create-job"), so that
a test sees that its case happened. The gate runs until it is stopped (TERM).
"""

import os
import socket
import sys
import threading

OPERATIONS = {"create-job": 0x0005, "send-document": 0x0006, "cancel-job": 0x0008, "get-job-attributes": 0x0009}
ACTIONS = ("stall", "drop", "garble", "lose-answer", "hold-answer")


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
        """Yields (bytes, operation, ends) as far as the bytes read so far go:
        the bytes to pass on, with them the operation of the request they
        begin, and whether they end that request. A request's bytes are held
        until its operation is known, so a scheduler never sees a request the
        gate stalls or drops."""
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
                yield self.held, operation, self.state == "head"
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


class Answers:
    """What becomes of the scheduler's answers on one connection: passed to
    the client until a request whose answer is lost or held has gone whole
    to the scheduler."""

    def __init__(self):
        self.kept = None   # "lose-answer" or "hold-answer" once such a request went
        self.lock = threading.Lock()

    def keep(self, action):
        with self.lock:
            self.kept = action

    def keeping(self):
        with self.lock:
            return self.kept


def pass_answers(upstream, client, answers):
    """The scheduler's bytes to the client, until either side closes, or
    until an answer comes that the gate keeps from the client."""
    try:
        while True:
            data = upstream.recv(65536)
            if not data:
                break
            kept = answers.keeping()
            if kept == "lose-answer":
                break
            if kept is None:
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


def serve(client, upstream_path, rules):
    upstream = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        upstream.connect(upstream_path)
    except OSError as error:
        say(f"no scheduler at {upstream_path}: {error}")
        client.close()
        return
    answers = Answers()
    threading.Thread(target=pass_answers, args=(upstream, client, answers), daemon=True).start()
    reader = RequestReader()
    action = None   # of the request under way
    try:
        while True:
            data = client.recv(65536)
            if not data:
                break
            for piece, met, ends in reader.feed(data):
                if met is not None:
                    rule = next((pair for pair in rules if OPERATIONS[pair[1]] == met), (None, None))
                    action = rule[0]
                    if action is not None:
                        say(" ".join(rule))
                    if action == "garble":
                        client.sendall(b"no print scheduler here\r\n\r\n")
                    if action in ("drop", "garble"):
                        close_both(client, upstream)
                        return
                    if action == "stall":
                        threading.Event().wait()   # the connection stays open, unread
                upstream.sendall(piece)
                if ends and action in ("lose-answer", "hold-answer"):
                    answers.keep(action)
    except OSError:
        pass
    close_both(client, upstream)


def main():
    pairs = sys.argv[3:]
    rules = list(zip(pairs[::2], pairs[1::2]))
    if len(sys.argv) < 3 or len(pairs) % 2 or any(
            action not in ACTIONS or operation not in OPERATIONS for action, operation in rules):
        sys.stderr.write(__doc__)
        return 2
    listen_path, upstream_path = sys.argv[1], sys.argv[2]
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
        threading.Thread(target=serve, args=(client, upstream_path, rules), daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
