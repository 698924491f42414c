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


class StreamDigest:
    """file_digest of a file of known length, fed its bytes in order in
    pieces of any size, so that nothing holds the whole file."""

    SAMPLED_ABOVE = 32 * 1024 * 1024
    STEP = 32768
    SAMPLE = 1024

    def __init__(self, total):
        self.md5 = hashlib.md5()
        self.sampled = total > self.SAMPLED_ABOVE
        self.total = total
        self.position = 0
        # Samples begun and not yet full, oldest first: [start, collected].
        self.open = []
        self.next_start = 0

    def update(self, data):
        if not self.sampled:
            self.md5.update(data.replace(b"\r", b""))
            self.position += len(data)
            return
        end = self.position + len(data)
        while self.next_start < end:
            self.open.append([self.next_start, b""])
            self.next_start += self.STEP
        for sample in self.open:
            skip = max(sample[0] - self.position, 0)
            want = self.SAMPLE - len(sample[1])
            width = 2 * want
            while True:
                block = data[skip:skip + width].replace(b"\r", b"")
                if len(block) >= want or skip + width >= len(data):
                    break
                width *= 2
            sample[1] += block[:want]
        # Full samples go into the digest in order; a later one never fills
        # before an earlier one.
        while self.open and len(self.open[0][1]) == self.SAMPLE:
            self.md5.update(self.open.pop(0)[1])
        self.position = end

    def hexdigest(self):
        # The samples the end cut short, up to the first one that is empty
        # (a sample may begin at the very end).
        for _, block in self.open:
            if not block:
                break
            self.md5.update(block)
        self.open = []
        return self.md5.hexdigest().upper()


def safe_id(value):
    # Ids become file names: keep them plain.
    return "".join(c for c in value if c.isalnum() or c in "-_.")[:80].lstrip(".") or "_"


def _part_info(head):
    """A part's headers read: its "name", "filename" and "type"."""
    info = {"headers": head.decode("utf-8", "replace"), "name": None, "filename": None}
    for line in info["headers"].split("\r\n"):
        if line.lower().startswith("content-disposition:"):
            for attr in line.split(";")[1:]:
                key, _, value = attr.strip().partition("=")
                info[key] = value.strip('"')
        if line.lower().startswith("content-type:"):
            info["type"] = line.split(":", 1)[1].strip()
    return info


def parse_multipart(body, content_type):
    boundary = multipart_boundary(content_type)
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
        info = _part_info(head)
        info["content"] = content
        parts.append(info)
    return parts


def multipart_boundary(content_type):
    for piece in content_type.split(";"):
        piece = piece.strip()
        if piece.startswith("boundary="):
            return piece[len("boundary="):].strip('"').encode()
    return None


class MultipartStream:
    """A multipart/form-data body of known length read from a stream part by
    part, holding no more than a block of it at once (an upload's file may be
    far larger than the memory one wants to spend on it)."""

    BLOCK = 64 * 1024
    MAX_HEAD = 16 * 1024

    def __init__(self, stream, length, boundary):
        self.stream = stream
        self.left = length
        # The leading CRLF lets the first delimiter match like the others.
        self.buffer = b"\r\n"
        self.delimiter = b"\r\n--" + boundary

    def _fill(self):
        if self.left <= 0:
            return False
        data = self.stream.read(min(self.BLOCK, self.left))
        if not data:
            self.left = 0
            return False
        self.left -= len(data)
        self.buffer += data
        return True

    def _find(self, token, limit=None):
        while True:
            found = self.buffer.find(token)
            if found >= 0:
                return found
            if limit is not None and len(self.buffer) > limit:
                raise ValueError("multipart head too long")
            if not self._fill():
                raise ValueError("multipart body cut short")

    def _content(self):
        keep = len(self.delimiter) - 1
        while True:
            found = self.buffer.find(self.delimiter)
            if found >= 0:
                piece, self.buffer = self.buffer[:found], self.buffer[found:]
                if piece:
                    yield piece
                return
            if len(self.buffer) > keep:
                piece, self.buffer = self.buffer[:-keep], self.buffer[-keep:]
                yield piece
            if not self._fill():
                raise ValueError("multipart body cut short")

    def parts(self):
        """Yields (info, pieces) per part; info as parse_multipart gives it
        without "content", pieces an iterator over the part's bytes, which is
        drained when the caller moves on without reading it all. Raises
        ValueError on a body that is cut short or malformed."""
        self._find(self.delimiter, self.MAX_HEAD)
        self.buffer = self.buffer[self.buffer.find(self.delimiter) + len(self.delimiter):]
        while True:
            while len(self.buffer) < 2 and self._fill():
                pass
            if self.buffer.startswith(b"--"):
                return
            end = self._find(b"\r\n\r\n", self.MAX_HEAD)
            head = self.buffer[:end]
            self.buffer = self.buffer[end + 4:]
            if head.startswith(b"\r\n"):
                head = head[2:]
            info = _part_info(head)
            pieces = self._content()
            yield info, pieces
            for _ in pieces:
                pass
            self.buffer = self.buffer[len(self.delimiter):]
