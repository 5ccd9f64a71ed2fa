#!/usr/bin/python3
"""pyftpdlib on 127.0.0.1 for the transfer benchmark.

Usage: /usr/bin/python3 pyftpd_bench.py ROOT [USER PASSWORD]
Listens on a port the system chooses, prints it on the first line of stdout,
then serves ROOT to one user with full rights until it is terminated.
"""
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    root = sys.argv[1]
    user = sys.argv[2] if len(sys.argv) > 2 else "user"
    password = sys.argv[3] if len(sys.argv) > 3 else "secret"

    # Per-command logging would cost the server time: warnings only.
    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)
    logging.getLogger("pyftpdlib").setLevel(logging.WARNING)

    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.banner = "bench server ready"

    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.address[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
