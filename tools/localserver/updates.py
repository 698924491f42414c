"""The update offers of the local server: a newer client version whose
Windows package carries an Authenticode signature by the server's own
code-signing certificate (the client accepts it once its pins name that
certificate), and one whose package was altered after signing (the client
must refuse it). The certificate, its key and both packages are made with
openssl and osslsigncode the first time the server starts and kept in
DIR/update; DIR/update/pins.json holds what a client must pin."""

import json
import os
import secrets
import shutil
import struct
import subprocess

GOOD = "good"
REFUSED = "refused"


def minimal_pe(payload=b"velta local server update package\n"):
    """A minimal 32-bit PE image: headers and one section of text, enough
    for an Authenticode signature."""
    image = bytearray(0x400)

    def put16(at, value):
        struct.pack_into("<H", image, at, value)

    def put32(at, value):
        struct.pack_into("<I", image, at, value)

    image[0:2] = b"MZ"
    put32(0x3c, 64)
    image[64:68] = b"PE\0\0"
    coff = 68
    put16(coff, 0x14c)          # i386
    put16(coff + 2, 1)          # one section
    put16(coff + 16, 224)       # optional header size
    put16(coff + 18, 0x0102)
    opt = coff + 20
    put16(opt, 0x10b)
    put32(opt + 16, 0x1000)     # entry point
    put32(opt + 28, 0x400000)
    put32(opt + 32, 0x1000)
    put32(opt + 36, 0x200)
    put16(opt + 40, 4)
    put16(opt + 48, 4)
    put32(opt + 56, 0x2000)
    put32(opt + 60, 0x200)
    put16(opt + 68, 2)
    put32(opt + 92, 16)         # data directories
    section = opt + 224
    image[section:section + 5] = b".text"
    put32(section + 8, 0x200)
    put32(section + 12, 0x1000)
    put32(section + 16, 0x200)
    put32(section + 20, 0x200)
    put32(section + 36, 0x60000020)
    body = (payload * (0x200 // len(payload) + 1))[:0x200]
    image[0x200:0x400] = body
    return bytes(image)


def run(args):
    result = subprocess.run(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if result.returncode != 0:
        raise RuntimeError("%s failed: %s" % (args[0], result.stdout.decode("utf-8", "replace")[-400:]))
    return result.stdout.decode("utf-8", "replace")


def make_signer(folder, days):
    """A self-signed code-signing certificate with a random serial; its pins."""
    key = os.path.join(folder, "signer.key")
    cert = os.path.join(folder, "signer.pem")
    # The first byte stays below 0x80, so the serial's hex is its DER bytes.
    serial = "%02x" % (secrets.randbelow(0x7f) + 1) + secrets.token_hex(15)
    old = os.umask(0o077)
    try:
        run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
             "-days", str(days), "-subj", "/CN=Velta Local Server Package Signer", "-set_serial", "0x" + serial,
             "-addext", "extendedKeyUsage=codeSigning", "-addext", "keyUsage=digitalSignature"])
    finally:
        os.umask(old)
    read_serial = run(["openssl", "x509", "-in", cert, "-noout", "-serial"]).strip().split("=", 1)[1].lower()
    sha256 = run(["openssl", "x509", "-in", cert, "-noout", "-fingerprint", "-sha256"]).strip()
    sha256 = sha256.split("=", 1)[1].replace(":", "").lower()
    return {"signerSerial": read_serial, "signerSha256": sha256, "caFile": cert}


def sign(folder, source, target):
    if os.path.exists(target):
        os.remove(target)
    run(["osslsigncode", "sign", "-certs", os.path.join(folder, "signer.pem"), "-key",
         os.path.join(folder, "signer.key"), "-n", "Velta", "-in", source, "-out", target])


def ensure_update_material(folder, days, offers):
    """Makes the signer and the packages unless they exist; the pins."""
    folder = os.path.join(folder, "update")
    pins_path = os.path.join(folder, "pins.json")
    wanted = [os.path.join(folder, "%s.exe" % offers[kind]["version"]) for kind in (GOOD, REFUSED)]
    try:
        with open(pins_path) as f:
            pins = json.load(f)
        # The certificate lies beside the pins, wherever the folder was moved or copied to.
        pins["caFile"] = os.path.join(folder, "signer.pem")
        if all(os.path.isfile(p) for p in wanted + [pins["caFile"]]):
            return pins
    except (OSError, ValueError):
        pass
    if shutil.which("osslsigncode") is None or shutil.which("openssl") is None:
        raise RuntimeError("the update packages need openssl and osslsigncode (tools/install-deps.sh)")
    os.makedirs(folder, mode=0o700, exist_ok=True)
    pins = make_signer(folder, days)
    for kind in (GOOD, REFUSED):
        version = offers[kind]["version"]
        plain = os.path.join(folder, "%s.unsigned" % version)
        with open(plain, "wb") as f:
            f.write(minimal_pe(("velta %s package\n" % version).encode()))
        target = os.path.join(folder, "%s.exe" % version)
        sign(folder, plain, target)
        os.remove(plain)
        if kind == REFUSED:
            # One byte of the signed content changed: the signature no longer verifies.
            with open(target, "r+b") as f:
                f.seek(0x250)
                byte = f.read(1)
                f.seek(0x250)
                f.write(bytes([byte[0] ^ 0x5a]))
    tmp = pins_path + ".tmp"
    with open(tmp, "w") as f:
        json.dump(pins, f, indent=1)
    os.replace(tmp, pins_path)
    return pins


class Updates:
    """Which version each user is offered and where its package lies."""

    def __init__(self, folder, settings, days):
        self.folder = os.path.join(folder, "update")
        self.offers = {GOOD: settings["offer"], REFUSED: settings["refusedOffer"]}
        self.refused_for = set(settings.get("refusedFor", []))
        self.pins = ensure_update_material(folder, days, self.offers)

    def offer_for(self, user_id, device_type):
        offer = self.offers[REFUSED if user_id in self.refused_for else GOOD]
        # No address of its own: the client fetches client/download.do.
        return {"newest": offer["version"], "url": ""}

    def notes(self, version):
        for offer in self.offers.values():
            if offer["version"] == version:
                return offer.get("notes", "")
        return None

    def package(self, version):
        if self.notes(version) is None:
            return None
        path = os.path.join(self.folder, "%s.exe" % version)
        return path if os.path.isfile(path) else None
