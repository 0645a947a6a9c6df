"""A real SMTP server for the tests: aiosmtpd on 127.0.0.1, plain, STARTTLS or implicit TLS,
with optional authentication (LOGIN, PLAIN, CRAM-MD5, CRAM-SHA1) and refused recipients.
Every message received is stored as <n>.eml with <n>.json (envelope and parsed message).

Usage: smtp_server.py --port P --out DIR [--tls none|starttls|implicit --cert C --key K]
       [--user U --password W] [--mechs LOGIN,PLAIN,...] [--refuse PREFIX]
Prints "READY" when it accepts connections and runs until stdin closes.
"""
import argparse
import asyncio
import base64
import hashlib
import hmac
import json
import os
import ssl
import sys
import warnings

warnings.filterwarnings("ignore", category=DeprecationWarning)

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mailparse import describe  # noqa: E402

ALL_MECHS = ["LOGIN", "PLAIN", "CRAM-MD5", "CRAM-SHA1"]


class Handler:
    def __init__(self, args):
        self.args = args
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.args.refuse and address.startswith(self.args.refuse):
            return "550 5.1.1 <%s>: Recipient address rejected" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.args.out, str(self.count))
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content)
        info = describe(envelope.original_content)
        info["mail_from"] = envelope.mail_from
        info["rcpt_tos"] = envelope.rcpt_tos
        info["authenticated"] = bool(session.authenticated)
        info["tls"] = (session.ssl is not None
                       or server.transport.get_extra_info("ssl_object") is not None)
        with open(base + ".json.tmp", "w") as f:
            json.dump(info, f)
        os.rename(base + ".json.tmp", base + ".json")
        return "250 Message accepted for delivery"

    async def _cram(self, server, args, algo):
        challenge = b"<1896.697170952@orvtest>"
        resp = await server.challenge_auth(challenge)
        if not isinstance(resp, bytes):
            return AuthResult(success=False, handled=False)
        user, _, digest = resp.partition(b" ")
        good = hmac.new(self.args.password.encode(), challenge, algo).hexdigest().encode()
        ok = user.decode() == self.args.user and hmac.compare_digest(digest, good)
        return AuthResult(success=ok, handled=False, auth_data=LoginPassword(user, b""))

    async def auth_CRAM__MD5(self, server, args):
        return await self._cram(server, args, hashlib.md5)

    async def auth_CRAM__SHA1(self, server, args):
        return await self._cram(server, args, hashlib.sha1)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--tls", default="none")
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--user")
    p.add_argument("--password")
    p.add_argument("--mechs", default=",".join(ALL_MECHS))
    p.add_argument("--refuse")
    args = p.parse_args()

    ctx = None
    if args.tls != "none":
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(args.cert, args.key)

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login.decode() == args.user
              and auth_data.password.decode() == args.password)
        return AuthResult(success=ok, handled=False)

    kwargs = {}
    if args.user:
        kwargs.update(authenticator=authenticator, auth_require_tls=False,
                      auth_exclude_mechanism=[m for m in ALL_MECHS if m not in args.mechs.split(",")])
    if args.tls == "starttls":
        kwargs.update(tls_context=ctx, require_starttls=False)
    elif args.tls == "implicit":
        kwargs.update(ssl_context=ctx)
    controller = Controller(Handler(args), hostname="127.0.0.1", port=args.port,
                            server_hostname="orvtest", ready_timeout=10, **kwargs)
    controller.start()
    print("READY", flush=True)
    try:
        sys.stdin.read()
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
