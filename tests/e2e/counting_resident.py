#!/usr/bin/env python3
"""A stand-in for a resident that only counts: it listens on a resident's
socket, answers every request as a focus note is answered, and appends one
line per connection to LOG: the request's kind (1 capture, 2 focus note,
3 snap, 4 stop). It runs until it is killed.

    counting_resident.py SOCKET LOG
"""
import os
import socket
import sys

HEADER = 12
NOTED = 1


def read_exactly(conn, n):
    data = b""
    while len(data) < n:
        piece = conn.recv(n - len(data))
        if not piece:
            break
        data += piece
    return data


def main():
    path, log = sys.argv[1], sys.argv[2]
    if os.path.exists(path):
        os.unlink(path)
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    server.listen(128)
    while True:
        conn, _ = server.accept()
        conn.settimeout(5)
        kind = 0
        try:
            head = read_exactly(conn, HEADER)
            if len(head) == HEADER:
                kind = head[5]
                read_exactly(conn, int.from_bytes(head[8:12], "little"))
            conn.sendall(bytes([NOTED]))
        except OSError:
            pass
        conn.close()
        with open(log, "a") as f:
            f.write(f"{kind}\n")


if __name__ == "__main__":
    main()
