"""Plumbing shared by the HTTP test peers: a threaded server that may speak
TLS with a CA of its own, a quiet request handler, the behaviour file re-read
on every request, an end when the test that started the peer dies, and the
"PORT <n>" line the test waits for."""

import json
import os
import ssl
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from tlsfiles import make_server_certificate


class Server(ThreadingHTTPServer):
    daemon_threads = True
    tls = None

    def use_tls(self, folder, **certificate):
        """Serves https with a new CA (folder/ca.pem) and a certificate for
        127.0.0.1 it signed; certificate is passed to make_server_certificate."""
        make_server_certificate(folder, **certificate)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
        self.tls = context

    def get_request(self):
        sock, address = self.socket.accept()
        if self.tls is not None:
            # The handshake happens on the request's own thread, so a client
            # that refuses the certificate cannot stall the accept loop.
            sock = self.tls.wrap_socket(sock, server_side=True, do_handshake_on_connect=False)
        return sock, address

    def handle_error(self, request, client_address):
        pass


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def drop(self):
        # Hang up without an answer.
        self.close_connection = True
        try:
            self.connection.shutdown(2)
        except OSError:
            pass


def load_config(work, defaults):
    """defaults overlaid with WORK/config.json, when there is one."""
    merged = dict(defaults)
    try:
        with open(os.path.join(work, "config.json"), "rb") as f:
            merged.update(json.loads(f.read().decode("utf-8")))
    except FileNotFoundError:
        pass
    return merged


def watch_parent():
    # A test that dies without stopping its peer must not leave it running.
    parent = os.getppid()

    def watch():
        while os.getppid() == parent:
            time.sleep(0.5)
        os._exit(0)

    threading.Thread(target=watch, daemon=True).start()


def announce_and_serve(server):
    """Prints the "PORT <n>" line the test waits for, then serves until stopped."""
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0
