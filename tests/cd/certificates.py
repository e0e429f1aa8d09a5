"""A throw-away certificate authority made with openssl, issuing code-signing certificates (good, expired,
not yet valid, for the wrong use) and a timestamping certificate, and packing them as a company would get
them: a PKCS#12 file, or a certificate and a key, protected by a password or not.
"""
from __future__ import annotations

import http.server
import subprocess
import threading
from datetime import datetime, timedelta, timezone
from pathlib import Path

CODE_SIGNING = "extendedKeyUsage=codeSigning\nkeyUsage=critical,digitalSignature\nbasicConstraints=CA:FALSE\n"
TIMESTAMPING = "extendedKeyUsage=critical,timeStamping\nkeyUsage=critical,digitalSignature\nbasicConstraints=CA:FALSE\n"
WEB_SERVER = "extendedKeyUsage=serverAuth\nkeyUsage=critical,digitalSignature\nbasicConstraints=CA:FALSE\n"
# A web server's certificate as some authorities issue it: its key usage only, no extended key usage.
NO_EXTENDED_USAGE = "keyUsage=critical,digitalSignature,keyEncipherment\nbasicConstraints=CA:FALSE\n"


def openssl(*args: str | Path, stdin: bytes | None = None) -> bytes:
    done = subprocess.run(["openssl", *map(str, args)], input=stdin, capture_output=True, timeout=120)
    if done.returncode != 0:
        raise AssertionError(f"openssl {args[0]} failed:\n{done.stderr.decode(errors='replace')}")
    return done.stdout


def asn1_time(moment: datetime) -> str:
    return moment.astimezone(timezone.utc).strftime("%Y%m%d%H%M%SZ")


class Authority:
    """A certificate authority in FOLDER; issue() gives a certificate and its key, both PEM files."""

    def __init__(self, folder: Path, name: str = "Marlo Test CA") -> None:
        self.folder = folder
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "issued").mkdir()
        (folder / "index.txt").write_bytes(b"")
        (folder / "serial").write_text("1000\n")
        self.key = self.new_key("ca")
        self.cert = folder / "ca.crt"
        openssl("req", "-x509", "-new", "-key", self.key, "-out", self.cert, "-days", "30", "-subj", f"/CN={name}",
                "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
        self.config = folder / "ca.cnf"
        self.config.write_text(
            "[ca]\ndefault_ca = test\n"
            f"[test]\ndatabase = {folder}/index.txt\nnew_certs_dir = {folder}/issued\nserial = {folder}/serial\n"
            "default_md = sha256\npolicy = anything\nunique_subject = no\ncopy_extensions = none\n"
            "[anything]\ncommonName = supplied\norganizationName = optional\n")

    def new_key(self, name: str) -> Path:
        key = self.folder / f"{name}.key"
        openssl("genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", key)
        return key

    def issue(self, name: str, subject: str = "/CN=Marlo Software BV/O=Marlo Software BV",
              extensions: str = CODE_SIGNING, valid_from: timedelta = timedelta(hours=-1),
              valid_until: timedelta = timedelta(days=7), key: Path | None = None) -> tuple[Path, Path]:
        """A certificate valid from now + VALID_FROM to now + VALID_UNTIL; a new key unless KEY is given."""
        key = key or self.new_key(name)
        request = self.folder / f"{name}.csr"
        openssl("req", "-new", "-key", key, "-subj", subject, "-out", request)
        ext = self.folder / f"{name}.ext"
        ext.write_text(extensions)
        cert = self.folder / f"{name}.crt"
        now = datetime.now(timezone.utc)
        openssl("ca", "-batch", "-notext", "-config", self.config, "-cert", self.cert, "-keyfile", self.key,
                "-in", request, "-out", cert, "-extfile", ext, "-startdate", asn1_time(now + valid_from),
                "-enddate", asn1_time(now + valid_until))
        return cert, key


def protect(key: Path, password_file: Path) -> Path:
    """The key encrypted with the password in PASSWORD_FILE (AES-256, PKCS#8 PEM)."""
    protected = key.with_name(key.stem + "-protected.key")
    openssl("pkey", "-in", key, "-aes256", "-passout", f"file:{password_file}", "-out", protected)
    return protected


def pkcs12(name: str, cert: Path, key: Path, chain: Path | None, password_file: Path | None) -> Path:
    """CERT and KEY (and the authority's certificate) in a PKCS#12 file; without a password, an empty one."""
    out = cert.with_name(f"{name}.p12")
    passout = ["-passout", f"file:{password_file}"] if password_file else ["-passout", "pass:"]
    openssl("pkcs12", "-export", "-in", cert, "-inkey", key, *(["-certfile", chain] if chain else []), *passout,
            "-out", out)
    return out


def der(cert: Path) -> Path:
    out = cert.with_suffix(".der")
    openssl("x509", "-in", cert, "-outform", "DER", "-out", out)
    return out


class TimestampServer:
    """An RFC 3161 timestamp server on the loopback interface, answering with openssl ts and a timestamping
    certificate from AUTHORITY; `url` is its address, `requests` counts what it answered."""

    def __init__(self, authority: Authority) -> None:
        folder = authority.folder / "tsa"
        folder.mkdir()
        cert, key = authority.issue("tsa", subject="/CN=Marlo Test Timestamps", extensions=TIMESTAMPING)
        self.config = folder / "tsa.cnf"
        self.config.write_text(
            "[tsa]\ndefault_tsa = test\n"
            f"[test]\nserial = {folder}/serial\ncrypto_device = builtin\nsigner_cert = {cert}\n"
            f"signer_key = {key}\ncerts = {authority.cert}\nsigner_digest = sha256\ndefault_policy = 1.2.3.4.1\n"
            "digests = sha256, sha384, sha512\naccuracy = secs:1\nordering = yes\ntsa_name = yes\n"
            "ess_cert_id_chain = no\ness_cert_id_alg = sha256\n")
        self.folder = folder
        self.requests = 0
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self) -> None:  # noqa: N802 (the name http.server calls)
                query = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                done = subprocess.run(["openssl", "ts", "-reply", "-config", str(server.config), "-queryfile",
                                       "/dev/stdin", "-out", "/dev/stdout"], input=query, capture_output=True,
                                      timeout=60)
                server.requests += 1
                self.send_response(200 if done.returncode == 0 else 500)
                self.send_header("Content-Type", "application/timestamp-reply")
                self.send_header("Content-Length", str(len(done.stdout)))
                self.end_headers()
                self.wfile.write(done.stdout)

            def log_message(self, *_: object) -> None:
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)

    def __enter__(self) -> "TimestampServer":
        self.thread.start()
        return self

    def __exit__(self, *_: object) -> None:
        self.httpd.shutdown()
        self.httpd.server_close()
