#!/usr/bin/python3
"""An FTP server for tests: 127.0.0.1 (or HOST), a port chosen by the system, one user with full
rights.

Usage: pyftpd_server.py ROOT [USER PASSWORD [HOST [nomlst] [tls CERTFILE KEYFILE]]]
("nomlst": MLST and MLSD are left out, so FEAT does not offer them. With a certificate: explicit
TLS (AUTH TLS), required for login and data connections.)
Prints the port on the first line of stdout, then serves until terminated or until stdin closes
(the test process that started it has gone).
"""
import logging
import os
import sys
import threading

try:
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer
except ImportError as exc:
    print("pyftpdlib is missing: %s" % exc, file=sys.stderr, flush=True)
    sys.exit(3)


def main():
    root = sys.argv[1]
    user = sys.argv[2] if len(sys.argv) > 2 else "user"
    password = sys.argv[3] if len(sys.argv) > 3 else "secret"
    host = sys.argv[4] if len(sys.argv) > 4 else "127.0.0.1"
    extra = sys.argv[5:]
    no_mlst = "nomlst" in extra
    cert = key = None
    if "tls" in extra:
        at = extra.index("tls")
        cert, key = extra[at + 1], extra[at + 2]

    # Warnings and errors only; a configured root logger keeps pyftpdlib from adding its own.
    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)
    logging.getLogger("pyftpdlib").setLevel(logging.WARNING)

    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")

    base = FTPHandler
    if cert:
        from pyftpdlib.handlers import TLS_FTPHandler
        base = TLS_FTPHandler

    class Handler(base):
        pass

    if cert:
        Handler.certfile = cert
        Handler.keyfile = key
        Handler.tls_control_required = True
        Handler.tls_data_required = True
        # Without a session id context OpenSSL refuses to resume a session, and clients that
        # resume the control connection's session on data connections (as vsftpd demands) fail.
        Handler.get_ssl_context().set_session_id(b"rovevu-tests")
    if no_mlst:
        Handler.proto_cmds = {k: v for k, v in base.proto_cmds.items() if k not in ("MLST", "MLSD")}
    Handler.authorizer = authorizer
    Handler.masquerade_address = None
    Handler.passive_ports = None
    Handler.permit_foreign_addresses = False
    Handler.banner = "pyftpdlib ready"

    server = FTPServer((host, 0), Handler)
    print(server.address[1], flush=True)

    def watch_stdin():
        try:
            sys.stdin.read()
        finally:
            os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
