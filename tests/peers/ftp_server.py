#!/usr/bin/python3
"""FTP server for the tests: plain, explicit TLS or implicit TLS on 127.0.0.1.

Prints "PORT <number>" on stdout once it listens, then serves until it is killed.
Options:
  --root DIR            home folder of the user
  --user NAME --password PW
  --mode plain|explicit|implicit|required   (required: TLS on the control channel before login)
  --cert FILE --key FILE                    server certificate and key (TLS modes)
  --client-ca FILE          TLS modes: the client must present a certificate that FILE trusts
  --drop-upload-after N     the first upload that has received N bytes drops both connections
  --drop-download-after N   the first download that has sent N bytes drops both connections
  --die-download-after N    the first download that has sent N bytes ends the server (no reconnect possible)
  --keep-upload N           every stored upload keeps only its first N bytes (the reply still says success)
  --no-mlsd                 the server offers no MLST/MLSD (listings fall back to LIST)
  --no-auth                 the server refuses AUTH (answers 500)
  --refuse-rmd TEXT         RMD of a folder whose path holds TEXT is refused (550)
  --refuse-stor TEXT        STOR of a file whose path holds TEXT is refused (550)
  --refuse-rename REGEX     a rename whose source file name (without folder) matches REGEX is refused
                            at its RNTO (550); "." refuses every rename
  --command-log FILE        every command received is appended to FILE (a password only as "PASS")
"""
import argparse
import logging
import os
import re
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer

try:
    from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler
except ImportError:  # pragma: no cover
    TLS_FTPHandler = None

DROP = {"up": 0, "down": 0, "die": 0}


def hard_close(conn):
    try:
        conn._error = True
    except Exception:
        pass
    try:
        conn.close()
    except Exception:
        pass


def maybe_drop(dtp, kind, count):
    limit = DROP[kind]
    if limit and count >= limit:
        DROP[kind] = 0
        cmd = dtp.cmd_channel
        hard_close(dtp)
        hard_close(cmd)
        return True
    return False


class DropMixin:
    def use_sendfile(self):
        return False

    def send(self, data):
        result = super().send(data)
        maybe_drop(self, "down", self.tot_bytes_sent)
        if DROP["die"] and self.tot_bytes_sent >= DROP["die"]:
            os._exit(0)
        return result

    # DTPHandler binds handle_read_event to its own handle_read, so hook the event.
    def handle_read_event(self):
        super().handle_read_event()
        maybe_drop(self, "up", self.tot_bytes_received)


class PlainDTP(DropMixin, DTPHandler):
    pass


class NoAuthMixin:
    def ftp_AUTH(self, line):
        self.respond("500 Command not understood.")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--user", default="orvuser")
    ap.add_argument("--password", default="orv-secret-9")
    ap.add_argument("--mode", default="plain")
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--client-ca")
    ap.add_argument("--drop-upload-after", type=int, default=0)
    ap.add_argument("--drop-download-after", type=int, default=0)
    ap.add_argument("--die-download-after", type=int, default=0)
    ap.add_argument("--keep-upload", type=int, default=0)
    ap.add_argument("--no-mlsd", action="store_true")
    ap.add_argument("--no-auth", action="store_true")
    ap.add_argument("--command-log")
    ap.add_argument("--refuse-rmd")
    ap.add_argument("--refuse-stor")
    ap.add_argument("--refuse-rename")
    args = ap.parse_args()
    DROP["up"] = args.drop_upload_after
    DROP["down"] = args.drop_download_after
    DROP["die"] = args.die_download_after
    logging.basicConfig(stream=sys.stderr, level=logging.WARNING)

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")

    if args.mode == "plain":
        bases = (NoAuthMixin, FTPHandler) if args.no_auth else (FTPHandler,)
        handler = type("Handler", bases, {})
        handler.dtp_handler = PlainDTP
    else:
        class TlsDTP(DropMixin, TLS_DTPHandler):
            # pyftpdlib closes a data connection that becomes readable before its transfer
            # command has come (it takes that for a client gone away). A client that starts the
            # data channel's TLS handshake as soon as it connects, before it sends STOR or RETR
            # (curl does), would lose every transfer that way; real servers take that handshake.
            def readable(self):
                if self._ssl_accepting:
                    return True
                return super().readable()

        class Handler(TLS_FTPHandler):
            certfile = args.cert
            keyfile = args.key
            dtp_handler = TlsDTP

        if args.client_ca:
            from OpenSSL import SSL

            ctx = Handler.get_ssl_context()
            ctx.load_verify_locations(args.client_ca)
            ctx.set_verify(SSL.VERIFY_PEER | SSL.VERIFY_FAIL_IF_NO_PEER_CERT,
                           lambda conn, cert, errno, depth, ok: bool(ok))
            # A server that checks client certificates can resume a session only within a session
            # id context; without one OpenSSL refuses the resumed session of every data channel.
            ctx.set_session_id(b"orvane-test-ftp")

        if args.mode == "required":
            Handler.tls_control_required = True
            Handler.tls_data_required = True
        if args.mode == "implicit":
            class Implicit(Handler):
                def handle(self):
                    self.secure_connection(self.ssl_context)

                def handle_ssl_established(self):
                    TLS_FTPHandler.handle(self)

                def ftp_AUTH(self, line):
                    self.respond("550 Not to be used with implicit TLS.")

            handler = Implicit
        else:
            handler = Handler

    if args.keep_upload:
        keep = args.keep_upload

        def on_file_received(self, file):
            with open(file, "r+b") as f:
                f.truncate(keep)

        handler = type("KeepHandler", (handler,), {"on_file_received": on_file_received})
    if args.refuse_rmd:
        refused = args.refuse_rmd

        def ftp_RMD(self, path):
            if refused in path:
                self.respond("550 Not allowed.")
                return None
            return base_rmd(self, path)

        base_rmd = handler.ftp_RMD
        handler = type("RmdHandler", (handler,), {"ftp_RMD": ftp_RMD})
    if args.refuse_stor:
        refused_stor = args.refuse_stor

        def ftp_STOR(self, file, mode="w"):
            if refused_stor in file:
                self.respond("550 Not allowed.")
                return None
            return base_stor(self, file, mode)

        base_stor = handler.ftp_STOR
        handler = type("StorHandler", (handler,), {"ftp_STOR": ftp_STOR})
    if args.refuse_rename:
        refused_rename = re.compile(args.refuse_rename)

        def ftp_RNTO(self, path):
            if self._rnfr and refused_rename.search(os.path.basename(self._rnfr)):
                self._rnfr = None
                self.respond("550 Not allowed.")
                return None
            return base_rnto(self, path)

        base_rnto = handler.ftp_RNTO
        handler = type("RenameHandler", (handler,), {"ftp_RNTO": ftp_RNTO})
    if args.command_log:
        log_file = args.command_log

        def pre_process_command(self, line, cmd, arg):
            with open(log_file, "a") as f:
                f.write((cmd if cmd == "PASS" else ("%s %s" % (cmd, arg or "")).strip()) + "\n")
            return base_pre(self, line, cmd, arg)

        base_pre = handler.pre_process_command
        handler = type("LogHandler", (handler,), {"pre_process_command": pre_process_command})
    handler.authorizer = authorizer
    handler.permit_foreign_addresses = False
    handler.passive_ports = None
    if args.no_mlsd:
        cmds = dict(handler.proto_cmds)
        cmds.pop("MLSD", None)
        cmds.pop("MLST", None)
        handler.proto_cmds = cmds
    server = FTPServer(("127.0.0.1", 0), handler)
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever(timeout=0.5)


if __name__ == "__main__":
    main()
