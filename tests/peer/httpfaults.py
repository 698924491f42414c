"""Replies of an HTTP server that misbehaves, shared by the file peer and the
local server's test control. Each is a fault of a server that failed or was
taken over; every one ends by itself (a bound on bytes and on time), so a
test never leaves a peer writing for ever.

A fault is a dict {"fault": NAME, ...}:
  "status"     the HTTP status "status" (500 by default) with the body
               "body" (an error page by default)
  "endless"    "status" (200 by default) with no length and a body that
               never ends: "bytes" of it
               at most (1 GiB by default), for at most "seconds" (120), or
               until the client hangs up
  "gzipBomb"   200 announcing "Content-Encoding: gzip": "bytes" (256 MiB by
               default) of zeros packed to a few hundred KiB
  "hang"       the status line and headers, then nothing for "seconds" (120)
               or until the client hangs up
  "truncated"  200 announcing "bytes" (1 MiB by default) and sending 100
               bytes of them before hanging up
"""

import gzip
import io
import threading
import time

FAULTS = ("status", "endless", "gzipBomb", "hang", "truncated")

_BOMBS = {}
_BOMBS_LOCK = threading.Lock()


def _bomb(size):
    with _BOMBS_LOCK:
        packed = _BOMBS.get(size)
        if packed is None:
            out = io.BytesIO()
            block = bytes(1024 * 1024)
            with gzip.GzipFile(fileobj=out, mode="wb", compresslevel=9) as archive:
                left = size
                while left > 0:
                    archive.write(block[:min(left, len(block))])
                    left -= len(block)
            packed = _BOMBS[size] = out.getvalue()
        return packed


def is_fault(spec):
    return isinstance(spec, dict) and spec.get("fault") in FAULTS


def _head(handler, status, length=None, content_type="application/json; charset=utf-8", extra=None):
    """The status line and headers of a reply the connection ends after."""
    handler.send_response(status)
    handler.send_header("Content-Type", content_type)
    for key, value in (extra or {}).items():
        handler.send_header(key, value)
    if length is not None:
        handler.send_header("Content-Length", str(length))
    handler.send_header("Connection", "close")
    handler.end_headers()


def serve(handler, spec):
    """Answers the request of handler (a BaseHTTPRequestHandler) with the
    fault; the connection is closed after it."""
    fault = spec.get("fault")
    handler.close_connection = True
    try:
        if fault == "status":
            body = str(spec.get("body", "<html><body>500 Internal Server Error</body></html>")).encode("utf-8")
            _head(handler, int(spec.get("status", 500)), len(body), "text/html")
            handler.wfile.write(body)
        elif fault == "endless":
            _endless(handler, int(spec.get("status", 200)), int(spec.get("bytes", 1 << 30)),
                     float(spec.get("seconds", 120)))
        elif fault == "gzipBomb":
            body = _bomb(int(spec.get("bytes", 256 << 20)))
            _head(handler, 200, len(body), extra={"Content-Encoding": "gzip"})
            handler.wfile.write(body)
        elif fault == "hang":
            _head(handler, 200, 100)
            handler.wfile.flush()
            _wait_for_hang_up(handler, float(spec.get("seconds", 120)))
        elif fault == "truncated":
            _head(handler, 200, int(spec.get("bytes", 1 << 20)))
            handler.wfile.write(b'{"code":"0000","msg":"","data":{"list":[' + b" " * 64)
            handler.wfile.flush()
            handler.connection.shutdown(2)
    except OSError:
        pass


def _endless(handler, status, limit, seconds):
    _head(handler, status)
    # Looks like the start of a reply, then goes on and on.
    handler.wfile.write(b'{"code":"0000","msg":"","data":{"list":["')
    block = b"x" * (256 * 1024)
    sent = 0
    deadline = time.monotonic() + seconds
    while sent < limit and time.monotonic() < deadline:
        handler.wfile.write(block)
        sent += len(block)


def _wait_for_hang_up(handler, seconds):
    sock = handler.connection
    deadline = time.monotonic() + seconds
    sock.settimeout(0.2)
    while time.monotonic() < deadline:
        try:
            if not sock.recv(1):
                return
        except TimeoutError:
            continue
        except OSError:
            return
