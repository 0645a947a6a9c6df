"""Describes an internet mail message as JSON, using Python's email package."""
import base64
import email
import email.policy
import json
import sys


def describe(raw: bytes) -> dict:
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    parts = []
    for part in msg.walk():
        if part.is_multipart():
            parts.append({"type": part.get_content_type(), "multipart": True})
            continue
        payload = part.get_payload(decode=True) or b""
        parts.append({
            "type": part.get_content_type(),
            "charset": part.get_content_charset(),
            "cte": str(part.get("Content-Transfer-Encoding", "")),
            "filename": part.get_filename(),
            "data": base64.b64encode(payload).decode(),
            "text": payload.decode(part.get_content_charset() or "latin-1", "replace")
            if part.get_content_maintype() == "text" else None,
        })
    return {
        "subject": str(msg.get("Subject", "")),
        "from": str(msg.get("From", "")),
        "to": str(msg.get("To", "")),
        "cc": str(msg.get("Cc", "")),
        "bcc": str(msg.get("Bcc", "")),
        "type": msg.get_content_type(),
        "headers": {k: str(v) for k, v in msg.items()},
        "defects": [type(d).__name__ for p in msg.walk() for d in p.defects],
        "parts": parts,
    }


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as f:
        print(json.dumps(describe(f.read())))
