"""HTTPS parts shared by the file-server test peer and the local server
(tools/localserver): a CA and a server certificate made with openssl, the file
server's digest and its multipart form reader."""

import hashlib
import os
import subprocess


def _run(cmd, cwd):
    subprocess.run(cmd, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_ca(folder, days=2, name="Velta Test CA"):
    """A new CA in folder/ca.pem (key in folder/ca.key)."""
    os.makedirs(folder, exist_ok=True)
    _run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
          "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", str(days), "-subj", "/CN=" + name,
          "-addext", "basicConstraints=critical,CA:TRUE",
          "-addext", "keyUsage=critical,keyCertSign,cRLSign"], folder)
    os.chmod(os.path.join(folder, "ca.key"), 0o600)


def make_server_certificate(folder, days=2, new_ca=True, ca_name="Velta Test CA"):
    """folder/server.pem and server.key for 127.0.0.1 (and localhost), signed
    by the CA in folder, which is made first unless new_ca is false."""
    if new_ca:
        make_ca(folder, days, ca_name)
    _run(["openssl", "req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
          "-nodes", "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"], folder)
    os.chmod(os.path.join(folder, "server.key"), 0o600)
    with open(os.path.join(folder, "server.ext"), "w") as ext:
        ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                  "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n")
    _run(["openssl", "x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
          "-CAcreateserial", "-out", "server.pem", "-days", str(days), "-extfile", "server.ext"], folder)


def file_digest(path):
    """CR bytes do not count; above 32 MiB only 1024 bytes every 32 KiB do."""
    with open(path, "rb") as f:
        data = f.read()
    md5 = hashlib.md5()
    if len(data) <= 32 * 1024 * 1024:
        md5.update(data.replace(b"\r", b""))
    else:
        offset = 0
        while offset <= len(data):
            # 1024 bytes once the CRs are gone; 2048 raw bytes always suffice
            # unless CRs are dense, so widen until the block is full or ends.
            width = 2048
            while True:
                block = data[offset:offset + width].replace(b"\r", b"")
                if len(block) >= 1024 or offset + width >= len(data):
                    break
                width *= 2
            block = block[:1024]
            if not block:
                break
            md5.update(block)
            offset += 32768
    return md5.hexdigest().upper()


def safe_id(value):
    # Ids become file names: keep them plain.
    return "".join(c for c in value if c.isalnum() or c in "-_.")[:80].lstrip(".") or "_"


def parse_multipart(body, content_type):
    boundary = None
    for piece in content_type.split(";"):
        piece = piece.strip()
        if piece.startswith("boundary="):
            boundary = piece[len("boundary="):].strip('"').encode()
    if not boundary:
        return []
    parts = []
    for chunk in body.split(b"--" + boundary)[1:]:
        if chunk.startswith(b"--"):
            break
        chunk = chunk[2:] if chunk.startswith(b"\r\n") else chunk
        head, _, content = chunk.partition(b"\r\n\r\n")
        if content.endswith(b"\r\n"):
            content = content[:-2]
        info = {"headers": head.decode("utf-8", "replace"), "content": content, "name": None, "filename": None}
        for line in info["headers"].split("\r\n"):
            if line.lower().startswith("content-disposition:"):
                for attr in line.split(";")[1:]:
                    key, _, value = attr.strip().partition("=")
                    info[key] = value.strip('"')
            if line.lower().startswith("content-type:"):
                info["type"] = line.split(":", 1)[1].strip()
        parts.append(info)
    return parts
