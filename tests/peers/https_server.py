#!/usr/bin/python3
"""HTTPS file server for the tests on 127.0.0.1: serves the files of a folder with GET.

Prints "PORT <number>" on stdout once it listens, then serves until it is killed.
Options:
  --root DIR              folder whose files are served
  --cert FILE --key FILE  server certificate and key
  --log FILE              every requested path is appended to FILE
"""
import argparse
import functools
import http.server
import ssl
import sys


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--cert", required=True)
    ap.add_argument("--key", required=True)
    ap.add_argument("--log")
    args = ap.parse_args()

    class Handler(http.server.SimpleHTTPRequestHandler):
        def log_message(self, fmt, *a):
            if args.log:
                with open(args.log, "a") as f:
                    f.write(self.path + "\n")

    handler = functools.partial(Handler, directory=args.root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(args.cert, args.key)
    server.socket = ctx.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
