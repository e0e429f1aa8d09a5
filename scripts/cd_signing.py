"""Signs the CD's copy of Setup.exe with Authenticode (osslsigncode), so Windows names the publisher.

Everything that can be known before signing is checked first, with the other checks of make_cd.py: the
certificate is for code signing and valid today, the password opens the key and the key belongs to the
certificate. "For code signing" means that its extended key usage names Code Signing: a certificate
without that extension (as some web servers' are) is refused, although the verification after signing
would accept it. The copy is then signed (SHA-256), timestamped when a server is given, and verified
against the system's certificate authorities (and those given with --sign-ca) before it goes onto the CD.

The password is the first line of a file or of standard input without its line end; blanks at either end
belong to it. It is handed to openssl and osslsigncode only through a file of its own (mode 0600, in a
private folder removed at the end): never on a command line, where any user sees it, and never in a
message.
"""
from __future__ import annotations

import argparse
import getpass
import os
import re
import shutil
import subprocess
import sys
import tempfile
from dataclasses import dataclass
from datetime import datetime, timezone
from pathlib import Path

DESCRIPTION = "Setup"
SYSTEM_CAS = Path("/etc/ssl/certs/ca-certificates.crt")
PEM_CERTIFICATE = re.compile(rb"-----BEGIN CERTIFICATE-----.+?-----END CERTIFICATE-----", re.S)
OPENSSL_DATE = "%b %d %H:%M:%S %Y %Z"


def add_options(parser: argparse.ArgumentParser) -> None:
    group = parser.add_argument_group("signing Setup.exe (the build's own Setup.exe is left unsigned)")
    group.add_argument("--sign-pkcs12", type=Path, metavar="FILE",
                       help="sign with the certificate and key in this PKCS#12 file (.p12, .pfx)")
    group.add_argument("--sign-cert", type=Path, metavar="FILE",
                       help="sign with this certificate (PEM or DER; the chain may follow it), with --sign-key")
    group.add_argument("--sign-key", type=Path, metavar="FILE", help="the private key of --sign-cert")
    group.add_argument("--sign-password-file", metavar="FILE",
                       help="the key's password is the first line of FILE; '-' reads it from standard input "
                            "(asked for without echo on a terminal)")
    group.add_argument("--sign-url", metavar="URL", help="the web address shown with the signature")
    group.add_argument("--timestamp", metavar="URL", help="the RFC 3161 timestamp server to timestamp it with")
    group.add_argument("--sign-ca", type=Path, metavar="FILE",
                       help="certificate authorities (PEM) the signature is verified against, besides the "
                            f"system's ({SYSTEM_CAS})")


def check_usage(parser: argparse.ArgumentParser, args: argparse.Namespace) -> None:
    """Combinations of the options that cannot mean anything: a usage error (exit status 2)."""
    if args.sign_pkcs12 is not None and (args.sign_cert is not None or args.sign_key is not None):
        parser.error("--sign-pkcs12 and --sign-cert/--sign-key: give one way to sign, not both")
    if (args.sign_cert is None) != (args.sign_key is None):
        parser.error("--sign-cert and --sign-key go together")
    if not signing_asked(args):
        for name in ("sign_password_file", "sign_url", "timestamp", "sign_ca"):
            if getattr(args, name) is not None:
                parser.error(f"--{name.replace('_', '-')} needs --sign-pkcs12 or --sign-cert and --sign-key")
    for name in ("sign_url", "timestamp"):
        value = getattr(args, name)
        if value is not None and not re.match(r"https?://[^\s/]+", value):
            parser.error(f"--{name.replace('_', '-')} {value!r}: give an http:// or https:// address")


def signing_asked(args: argparse.Namespace) -> bool:
    return args.sign_pkcs12 is not None or args.sign_cert is not None


class SigningFailure(Exception):
    """Signing or its verification failed; nothing was written."""

    def __init__(self, where: object, text: str):
        super().__init__(f"{where}: {text}")


@dataclass
class Certificate:
    pem: bytes
    subject: str
    public_key: bytes


class Signer:
    """The checked certificate and key, and the private folder that holds the password while it is needed."""

    def __init__(self, args: argparse.Namespace) -> None:
        self.args = args
        self.private = Path(tempfile.mkdtemp(prefix="make-cd-sign-"))  # mode 0700
        self.password_file: Path | None = None
        self.chain_file: Path | None = None  # cert+key: the signer's certificate first, then the others
        self.subject = ""

    def close(self) -> None:
        shutil.rmtree(self.private, ignore_errors=True)

    # The check, before anything is written.

    def check(self, problems) -> None:
        known = len(problems.errors)  # the folder's problems, listed with these
        for tool in ("openssl", "osslsigncode"):
            if shutil.which(tool) is None:
                problems.error(tool, "not installed; run scripts/install-deps.sh")
                return
        files = [self.args.sign_pkcs12] if self.args.sign_pkcs12 else [self.args.sign_cert, self.args.sign_key]
        if self.args.sign_ca is not None:
            files.append(self.args.sign_ca)
        for path in files:
            if not path.is_file():
                problems.error(path, "not a file" if path.exists() else "no such file")
            elif not os.access(path, os.R_OK):
                problems.error(path, "cannot be read")
        if self.args.sign_ca is not None and self.args.sign_ca.is_file() and \
                not PEM_CERTIFICATE.search(self.args.sign_ca.read_bytes()):
            problems.error(self.args.sign_ca, "holds no PEM certificate (-----BEGIN CERTIFICATE-----)")
        if len(problems.errors) > known:
            return
        if not self._read_password(problems):
            return
        if self.args.sign_pkcs12 is not None:
            found = self._open_pkcs12(problems)
        else:
            found = self._open_cert_and_key(problems)
        if found is None:
            return
        certificates, public_key, where = found
        signer = next((c for c in certificates if c.public_key == public_key), None)
        if signer is None:
            key = self.args.sign_key or self.args.sign_pkcs12
            problems.error(key, f"the key does not match the certificate{'s' if len(certificates) > 1 else ''} "
                                f"in {where}")
            return
        self.subject = signer.subject
        self._check_certificate(signer, where, problems)
        if self.args.sign_cert is not None:
            self.chain_file = self.private / "chain.pem"
            self.chain_file.write_bytes(b"".join([signer.pem] + [c.pem for c in certificates if c is not signer]))

    def _read_password(self, problems) -> bool:
        source = self.args.sign_password_file
        if source is None:
            return True
        try:
            if source == "-":
                if sys.stdin.isatty():
                    password = getpass.getpass("make-cd: the signing key's password: ")
                else:
                    password = sys.stdin.readline()
            else:
                with open(source, encoding="utf-8") as f:
                    password = f.readline()
        except (OSError, UnicodeDecodeError, EOFError) as error:
            where = "standard input" if source == "-" else source
            reason = getattr(error, "strerror", None) or error
            problems.error(f"--sign-password-file {where}", f"cannot be read: {reason}")
            return False
        password = password.rstrip("\r\n")
        if not password:
            problems.error(f"--sign-password-file {source}", "the password is empty")
            return False
        self.password_file = self.private / "password"
        fd = os.open(self.password_file, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
        with os.fdopen(fd, "w", encoding="utf-8") as f:
            f.write(password + "\n")
        return True

    def _passin(self) -> list[str]:
        return ["-passin", f"file:{self.password_file}" if self.password_file else "pass:"]

    def _password_problem(self, where: object, problems) -> None:
        if self.password_file is None:
            problems.error(where, "the key is protected by a password: give it with --sign-password-file FILE "
                                  "(or - for standard input)")
        else:
            problems.error(where, "wrong password (--sign-password-file)")

    def _open_pkcs12(self, problems):
        path = self.args.sign_pkcs12
        outputs = []
        for what in (["-nocerts", "-nodes"], ["-nokeys"]):
            done = openssl("pkcs12", "-in", str(path), *self._passin(), *what)
            if done.returncode != 0 and b"unsupported" in done.stderr.lower():
                # Made with the older ciphers that OpenSSL 3 keeps in its legacy provider.
                done = openssl("pkcs12", "-legacy", "-in", str(path), *self._passin(), *what)
            if done.returncode != 0:
                if b"mac verify failure" in done.stderr or b"password" in done.stderr.lower():
                    self._password_problem(path, problems)
                else:
                    problems.error(path, f"cannot be read as a PKCS#12 file: {first_error(done.stderr)}")
                return None
            outputs.append(done.stdout)
        public_key = key_public(outputs[0])
        certificates = certificates_in(outputs[1])
        if public_key is None or not certificates:
            problems.error(path, "holds no " + ("private key" if public_key is None else "certificate"))
            return None
        return certificates, public_key, path

    def _open_cert_and_key(self, problems):
        key = self.args.sign_key
        done = openssl("pkey", "-in", str(key), *self._passin(), "-pubout")
        if done.returncode != 0:
            if b"ENCRYPTED" in key.read_bytes()[:4096]:
                self._password_problem(key, problems)
            else:
                problems.error(key, "cannot be read as a private key"
                                    + (" (or the password is wrong)" if self.password_file else "")
                                    + f": {first_error(done.stderr)}")
            return None
        data = self.args.sign_cert.read_bytes()
        if not PEM_CERTIFICATE.search(data):
            converted = openssl("x509", "-inform", "DER", stdin=data)
            if converted.returncode != 0:
                converted = openssl("pkcs7", "-inform", "DER", "-print_certs", stdin=data)
            data = converted.stdout if converted.returncode == 0 else b""
        certificates = certificates_in(data)
        if not certificates:
            problems.error(self.args.sign_cert, "holds no certificate (PEM, DER or PKCS#7)")
            return None
        return certificates, done.stdout, self.args.sign_cert

    def _check_certificate(self, signer: Certificate, where: object, problems) -> None:
        where = f"{where} ({signer.subject})"
        text = openssl("x509", "-noout", "-startdate", "-enddate", "-ext", "keyUsage,extendedKeyUsage",
                       stdin=signer.pem).stdout.decode("utf-8", "replace")
        dates = dict(re.findall(r"^(notBefore|notAfter)=(.+)$", text, re.M))
        now = datetime.now(timezone.utc)
        try:
            not_before, not_after = (datetime.strptime(dates[k], OPENSSL_DATE).replace(tzinfo=timezone.utc)
                                     for k in ("notBefore", "notAfter"))
        except (KeyError, ValueError):
            problems.error(where, "its dates of validity cannot be read")
        else:
            if now < not_before:
                problems.error(where, f"not valid yet: valid from {not_before:%Y-%m-%d %H:%M} UTC")
            if now > not_after:
                problems.error(where, f"expired on {not_after:%Y-%m-%d %H:%M} UTC")
        usages = extension(text, "X509v3 Extended Key Usage")
        if "Code Signing" not in usages:
            problems.error(where, "not a certificate for code signing: its extended key usage is "
                                  + (", ".join(usages) if usages else "missing") + ", not Code Signing")
        key_usage = extension(text, "X509v3 Key Usage")
        if key_usage and "Digital Signature" not in key_usage:
            problems.error(where, f"its key usage ({', '.join(key_usage)}) does not allow a digital signature")

    # Signing, after the check.

    def sign(self, setup: Path) -> Path:
        """Signs a copy of SETUP and verifies it; returns the signed copy, in the private folder."""
        signed = self.private / "Setup.exe"
        how = ["-pkcs12", str(self.args.sign_pkcs12)] if self.args.sign_pkcs12 else \
            ["-certs", str(self.chain_file), "-key", str(self.args.sign_key)]
        if self.password_file is not None:
            how += ["-readpass", str(self.password_file)]
        command = ["osslsigncode", "sign", *how, "-h", "sha256", "-n", DESCRIPTION]
        if self.args.sign_url:
            command += ["-i", self.args.sign_url]
        if self.args.timestamp:
            command += ["-ts", self.args.timestamp]
        print(f"make-cd: signing Setup.exe for {self.subject}"
              + (f", timestamped by {self.args.timestamp}" if self.args.timestamp else ""), file=sys.stderr)
        done = run([*command, "-in", str(setup), "-out", str(signed)])
        if done.returncode != 0 or not signed.is_file():
            what = "the timestamp server did not give a timestamp" if b"timestamping failed" in done.stderr \
                else "osslsigncode could not sign it"
            raise SigningFailure(setup, f"{what}; nothing was written:\n{tail(done)}")
        self.verify(signed)
        return signed

    def verify(self, signed: Path) -> None:
        trusted = self.private / "trusted.pem"
        trusted.write_bytes(b"".join(p.read_bytes() for p in (SYSTEM_CAS, self.args.sign_ca)
                                     if p is not None and p.is_file()))
        done = run(["osslsigncode", "verify", "-CAfile", str(trusted), "-TSA-CAfile", str(trusted),
                    "-in", str(signed)])
        report = done.stdout.decode("utf-8", "replace")
        if done.returncode != 0 or "Signature verification: ok" not in report:
            raise SigningFailure("Setup.exe", "the signature does not verify against the system's certificate "
                                       "authorities" + (f" and {self.args.sign_ca}" if self.args.sign_ca else "")
                          + " (--sign-ca adds the authority that issued the certificate); nothing was "
                            f"written:\n{tail(done)}")
        if self.args.timestamp and "Timestamp is not available" in report:
            raise SigningFailure("Setup.exe", "the signature carries no timestamp; nothing was written")
        print(f"make-cd: Setup.exe signed and verified ({self.subject})", file=sys.stderr)


def run(command: list[str], stdin: bytes | None = None) -> subprocess.CompletedProcess:
    return subprocess.run(command, input=stdin, stdin=None if stdin is not None else subprocess.DEVNULL,
                          capture_output=True, timeout=300)


def openssl(*args: str, stdin: bytes | None = None) -> subprocess.CompletedProcess:
    return run(["openssl", *args], stdin)


def key_public(pem: bytes) -> bytes | None:
    done = openssl("pkey", "-pubout", stdin=pem)
    return done.stdout if done.returncode == 0 and done.stdout else None


def certificates_in(data: bytes) -> list[Certificate]:
    found = []
    for match in PEM_CERTIFICATE.finditer(data):
        pem = match.group(0) + b"\n"
        done = openssl("x509", "-noout", "-subject", "-nameopt", "oneline,-esc_msb", "-pubkey", stdin=pem)
        if done.returncode != 0:
            continue
        text = done.stdout.decode("utf-8", "replace")
        subject = text.splitlines()[0].removeprefix("subject=").strip()
        public_key = text[text.index("-----BEGIN PUBLIC KEY-----"):].encode()
        found.append(Certificate(pem, subject, public_key))
    return found


def extension(text: str, name: str) -> list[str]:
    """The values listed under one extension in openssl's text, e.g. ['Code Signing']."""
    match = re.search(rf"^{re.escape(name)}:.*\n((?:[ \t]+.*\n?)+)", text, re.M)
    if not match:
        return []
    return [v.strip() for line in match.group(1).splitlines() for v in line.split(",") if v.strip()]


def first_error(stderr: bytes) -> str:
    """openssl's first reason, without the error code and source line it comes with."""
    for line in stderr.decode("utf-8", "replace").splitlines():
        coded = re.match(r"^[0-9A-F]+:error:[0-9A-F]+:[^:]*:[^:]*:([^:]+):", line)
        if coded or line.strip():
            return coded.group(1).strip() if coded else line.strip()
    return "openssl gave no reason"


def tail(done: subprocess.CompletedProcess) -> str:
    """osslsigncode's reasons: its error lines, or its last lines when it names none."""
    lines = [line.strip() for line in (done.stdout + done.stderr).decode("utf-8", "replace").splitlines()
             if line.strip()]
    errors = [line for line in lines if "error" in line.lower() or "failed" in line.lower()]
    return "\n".join(f"  {line}" for line in (errors or lines)[-8:])
