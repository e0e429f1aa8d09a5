#!/usr/bin/python3
"""make-cd.sh signing the CD's Setup.exe with certificates from a throw-away authority made here with openssl:
the image's Setup.exe, read back with isoinfo, verifies against that authority, is the build's program once
the signature is removed, and the build's own Setup.exe stays as it was. Every refusal leaves no image,
and the password shows up in no command line and no output.

    test_signing.py DEMO_CD SETUP_EXE [unittest arguments]
"""
from __future__ import annotations

import hashlib
import os
import pty
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import unittest
from datetime import timedelta
from pathlib import Path

import certificates as pki
import iso

HERE = Path(__file__).resolve().parent
MAKE_CD = HERE.parent.parent / "scripts" / "make-cd.sh"
PROGRAMS = ("Marlo.exe", "acrobat.exe", "CompLink.exe", "DataMover.exe", "RomFlash.exe")
PASSWORD = "Wachtwoord-7f3a9c!geheim"
# Blanks at both ends belong to the password: only the line end after it is not part of it.
BLANK_EDGED_PASSWORD = "  Wachtwoord met spaties 4e1b "
URL = "https://www.marlo.example/desktop"
DEMO_CD = Path()
SETUP_EXE = Path()


class Keys:
    """The authority, a second one that issued nothing of ours, and what they issued."""

    def __init__(self, folder: Path) -> None:
        self.password = folder / "password.txt"
        self.password.write_text(PASSWORD + "\n")
        self.wrong = folder / "wrong.txt"
        self.wrong.write_text("fout\n")
        self.ca = pki.Authority(folder / "ca")
        self.other = pki.Authority(folder / "other", "Other Test CA")
        self.cert, self.key = self.ca.issue("signer")
        self.protected = pki.protect(self.key, self.password)
        self.p12 = pki.pkcs12("signer", self.cert, self.key, self.ca.cert, self.password)
        self.open_p12 = pki.pkcs12("open", self.cert, self.key, None, None)
        self.der = pki.der(self.cert)
        # The authority's certificate before the signer's: the signer is the one the key belongs to.
        self.chain = folder / "chain.pem"
        self.chain.write_bytes(self.ca.cert.read_bytes() + self.cert.read_bytes())
        self.expired = self.ca.issue("expired", valid_from=timedelta(days=-30), valid_until=timedelta(days=-1))
        self.future = self.ca.issue("future", valid_from=timedelta(days=2), valid_until=timedelta(days=30))
        self.server = self.ca.issue("server", extensions=pki.WEB_SERVER)
        self.stranger = self.other.issue("stranger")
        self.no_usage = self.ca.issue("no-usage", extensions=pki.NO_EXTENDED_USAGE)
        blank_edged = folder / "blank-edged.txt"
        blank_edged.write_text(BLANK_EDGED_PASSWORD + "\n")
        self.blank_edged_p12 = pki.pkcs12("blank-edged", self.cert, self.key, self.ca.cert, blank_edged)
        # The same password as a file written on Windows would hold it.
        self.blank_edged_password = folder / "blank-edged-crlf.txt"
        self.blank_edged_password.write_bytes(BLANK_EDGED_PASSWORD.encode() + b"\r\n")


KEYS: Keys


def setUpModule() -> None:
    global KEYS
    folder = Path(tempfile.mkdtemp(prefix="make-cd-keys-"))
    unittest.addModuleCleanup(shutil.rmtree, folder)
    KEYS = Keys(folder)


def sha256(path: Path) -> str:
    return hashlib.sha256(path.read_bytes()).hexdigest()


def without_checksum(data: bytes) -> bytes:
    """The program with its PE checksum field zeroed: signing and unsigning recompute it."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    return data[:pe + 0x58] + bytes(4) + data[pe + 0x5C:]


def verify(program: bytes, ca: Path, folder: Path, *extra: str) -> subprocess.CompletedProcess:
    path = folder / "verify.exe"
    path.write_bytes(program)
    return subprocess.run(["osslsigncode", "verify", "-CAfile", str(ca), *extra, "-in", str(path)],
                          stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)


def closed_port() -> int:
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Folders(unittest.TestCase):
    """The stand-in installers, an empty output folder, a private TMPDIR, and tools that log their arguments."""

    def setUp(self) -> None:
        self.tmp = Path(tempfile.mkdtemp(prefix="make-cd-sign-test-"))
        self.addCleanup(shutil.rmtree, self.tmp)
        self.src = self.tmp / "installers"
        self.src.mkdir()
        for program in PROGRAMS:
            shutil.copy2(DEMO_CD / program, self.src / program)
        self.out = self.tmp / "out"
        self.out.mkdir()
        self.image = self.out / "cd.iso"
        self.temporary = self.tmp / "temporary"
        self.temporary.mkdir()
        # openssl and osslsigncode behind wrappers that write down every command line they are given.
        self.bin = self.tmp / "bin"
        self.bin.mkdir()
        self.commands = self.tmp / "commands.log"
        for tool in ("openssl", "osslsigncode"):
            real = shutil.which(tool)
            wrapper = self.bin / tool
            wrapper.write_text(f'#!/bin/sh\nprintf "%s\\n" "{tool} $*" >> "{self.commands}"\nexec "{real}" "$@"\n')
            wrapper.chmod(0o755)

    def make(self, *extra: str | os.PathLike, stdin: str = "") -> subprocess.CompletedProcess:
        env = dict(os.environ, PATH=f"{self.bin}{os.pathsep}{os.environ['PATH']}", TMPDIR=str(self.temporary))
        done = subprocess.run([str(MAKE_CD), str(self.src), str(self.image), "--setup-dir", str(DEMO_CD),
                               *map(str, extra)], input=stdin, capture_output=True, text=True, timeout=300, env=env)
        for password in (PASSWORD, BLANK_EDGED_PASSWORD.strip()):
            self.assertNotIn(password, done.stdout + done.stderr, "the password was shown")
            if self.commands.exists():
                self.assertNotIn(password, self.commands.read_text(), "the password was on a command line")
        self.assertEqual(list(self.temporary.iterdir()), [], "a temporary file (the password's?) was left behind")
        return done


# name: (options, standard input, what the signature must also show)
SIGNED = {
    "PKCS#12 with a password file, and a URL": (
        lambda k: ["--sign-pkcs12", k.p12, "--sign-password-file", k.password, "--sign-url", URL,
                   "--sign-ca", k.ca.cert], "", [f"URL description: {URL}"]),
    "PKCS#12 without a password": (lambda k: ["--sign-pkcs12", k.open_p12, "--sign-ca", k.ca.cert], "", []),
    "certificate and protected key, password on standard input": (
        lambda k: ["--sign-cert", k.cert, "--sign-key", k.protected, "--sign-password-file", "-",
                   "--sign-ca", k.ca.cert], PASSWORD + "\n", []),
    "DER certificate and open key": (lambda k: ["--sign-cert", k.der, "--sign-key", k.key, "--sign-ca", k.ca.cert],
                                     "", []),
    "chain with the authority first": (lambda k: ["--sign-cert", k.chain, "--sign-key", k.key,
                                                  "--sign-ca", k.ca.cert], "", []),
    "password with blanks at both ends, Windows line end": (
        lambda k: ["--sign-pkcs12", k.blank_edged_p12, "--sign-password-file", k.blank_edged_password,
                   "--sign-ca", k.ca.cert], "", []),
}


class Signed(Folders):
    def test_ways_to_sign(self) -> None:
        for name, (options, stdin, shown) in SIGNED.items():
            with self.subTest(name):
                self.setUp()
                build = {p: sha256(p) for p in (SETUP_EXE, DEMO_CD / "Setup.exe")}
                done = self.make(*options(KEYS), stdin=stdin)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertIn("signed and verified", done.stderr)
                self.assertIn("osslsigncode sign", self.commands.read_text())

                signed = iso.extract(self.image, "Setup.exe")
                checked = verify(signed, KEYS.ca.cert, self.tmp)
                self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
                for line in ("Signature verification: ok", "Subject: /CN=Marlo Software BV", "Text description: Setup",
                             "Message digest algorithm  : SHA256", *shown):
                    self.assertIn(line, checked.stdout)
                self.assertNotEqual(verify(signed, KEYS.other.cert, self.tmp).returncode, 0,
                                    "verifies against an authority that did not issue the certificate")

                (self.tmp / "signed.exe").write_bytes(signed)
                unsigned = self.tmp / "unsigned.exe"
                subprocess.run(["osslsigncode", "remove-signature", "-in", str(self.tmp / "signed.exe"),
                                "-out", str(unsigned)], stdin=subprocess.DEVNULL, capture_output=True, check=True,
                               timeout=120)
                self.assertEqual(without_checksum(unsigned.read_bytes()), without_checksum(SETUP_EXE.read_bytes()),
                                 "without its signature the CD's Setup.exe is not the build's")
                self.assertEqual({p: sha256(p) for p in build}, build, "the build's Setup.exe changed")

    def test_password_typed_at_a_terminal(self) -> None:
        # make-cd.sh on a terminal of its own: it asks, and the terminal does not echo what is typed.
        pid, terminal = pty.fork()
        if pid == 0:
            try:
                os.environ["TMPDIR"] = str(self.temporary)
                os.execv(str(MAKE_CD), [str(MAKE_CD), str(self.src), str(self.image), "--setup-dir", str(DEMO_CD),
                                        "--sign-cert", str(KEYS.cert), "--sign-key", str(KEYS.protected),
                                        "--sign-password-file", "-", "--sign-ca", str(KEYS.ca.cert)])
            finally:
                os._exit(127)  # never back into the tests in the child
        seen = b""
        while b"password: " not in seen:
            chunk = os.read(terminal, 1024)
            self.assertTrue(chunk, f"no question for the password:\n{seen.decode(errors='replace')}")
            seen += chunk
        os.write(terminal, PASSWORD.encode() + b"\n")
        while True:
            try:
                chunk = os.read(terminal, 4096)
            except OSError:  # the other end closed: make-cd.sh ended
                break
            if not chunk:
                break
            seen += chunk
        _, status = os.waitpid(pid, 0)
        os.close(terminal)
        shown = seen.decode(errors="replace")
        self.assertEqual(os.waitstatus_to_exitcode(status), 0, shown)
        self.assertNotIn(PASSWORD, shown, "the password was echoed")
        self.assertIn("signed and verified", shown)
        self.assertEqual(verify(iso.extract(self.image, "Setup.exe"), KEYS.ca.cert, self.tmp).returncode, 0)
        self.assertEqual(list(self.temporary.iterdir()), [])

    def test_unsigned_without_the_options(self) -> None:
        done = self.make()
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(iso.extract(self.image, "Setup.exe"), SETUP_EXE.read_bytes())
        self.assertFalse(self.commands.exists(), "signing tools ran without a signing option")


class Timestamped(Folders):
    """With --timestamp the signature carries a timestamp from the server (here one on the loopback interface),
    which verifies against the authority that issued the server's certificate."""

    def test_timestamp_from_the_server(self) -> None:
        with pki.TimestampServer(KEYS.ca) as server:
            done = self.make("--sign-pkcs12", KEYS.p12, "--sign-password-file", KEYS.password,
                             "--sign-ca", KEYS.ca.cert, "--timestamp", server.url)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(server.requests, 1)
        self.assertIn(f"timestamped by {server.url}", done.stderr)
        signed = iso.extract(self.image, "Setup.exe")
        checked = verify(signed, KEYS.ca.cert, self.tmp, "-TSA-CAfile", str(KEYS.ca.cert))
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        for line in ("Timestamp Server Signature verification: ok", "Signature verification: ok",
                     "Hash Algorithm: sha256"):
            self.assertIn(line, checked.stdout)


# name: (options, standard input, fragments of one message line). Each exits with 1 and writes nothing.
REFUSED = {
    "certificate for a web server": (lambda k: ["--sign-cert", k.server[0], "--sign-key", k.server[1]], "",
                                     ["server.crt", "not a certificate for code signing", "Web Server"]),
    # With no extended key usage at all the certificate does not say it is for code signing.
    "certificate without an extended key usage": (
        lambda k: ["--sign-cert", k.no_usage[0], "--sign-key", k.no_usage[1], "--sign-ca", k.ca.cert], "",
        ["no-usage.crt", "not a certificate for code signing", "extended key usage is missing"]),
    "expired certificate": (lambda k: ["--sign-cert", k.expired[0], "--sign-key", k.expired[1]], "",
                            ["expired.crt", "expired on"]),
    "certificate not valid yet": (lambda k: ["--sign-cert", k.future[0], "--sign-key", k.future[1]], "",
                                  ["future.crt", "not valid yet"]),
    "wrong password for the PKCS#12 file": (
        lambda k: ["--sign-pkcs12", k.p12, "--sign-password-file", k.wrong], "", ["signer.p12", "wrong password"]),
    "wrong password on standard input": (
        lambda k: ["--sign-cert", k.cert, "--sign-key", k.protected, "--sign-password-file", "-"], "fout\n",
        ["signer-protected.key", "wrong password"]),
    "protected PKCS#12 file without a password": (lambda k: ["--sign-pkcs12", k.p12], "",
                                                  ["signer.p12", "protected by a password", "--sign-password-file"]),
    "protected key without a password": (lambda k: ["--sign-cert", k.cert, "--sign-key", k.protected], "",
                                         ["signer-protected.key", "protected by a password"]),
    "empty password on standard input": (
        lambda k: ["--sign-pkcs12", k.p12, "--sign-password-file", "-"], "\n", ["password is empty"]),
    "key of another certificate": (lambda k: ["--sign-cert", k.cert, "--sign-key", k.stranger[1]], "",
                                   ["stranger.key", "does not match", "signer.crt"]),
    "missing PKCS#12 file": (lambda k: ["--sign-pkcs12", k.ca.folder / "nothing.p12"], "",
                             ["nothing.p12", "no such file"]),
    "certificate file without a certificate": (lambda k: ["--sign-cert", k.password, "--sign-key", k.key], "",
                                               ["password.txt", "holds no certificate"]),
    # After signing: the authority that issued the certificate is not trusted, so the signature does not verify.
    "issuer neither known nor given": (lambda k: ["--sign-cert", k.cert, "--sign-key", k.key], "",
                                       ["Setup.exe", "does not verify", "--sign-ca"]),
    "another authority given": (lambda k: ["--sign-cert", k.cert, "--sign-key", k.key, "--sign-ca", k.other.cert], "",
                                ["Setup.exe", "does not verify", "ca.crt"]),
    "timestamp server that does not answer": (
        lambda k: ["--sign-pkcs12", k.p12, "--sign-password-file", k.password, "--sign-ca", k.ca.cert,
                   "--timestamp", f"http://127.0.0.1:{closed_port()}/"], "",
        ["timestamp server did not give a timestamp", "nothing was written"]),
}

# name: (options, fragments of one message line). Each exits with 2 and writes nothing.
USAGE = {
    "PKCS#12 file and certificate": (lambda k: ["--sign-pkcs12", k.p12, "--sign-cert", k.cert, "--sign-key", k.key],
                                     ["--sign-pkcs12", "not both"]),
    "certificate without its key": (lambda k: ["--sign-cert", k.cert], ["--sign-key", "together"]),
    "password without a certificate": (lambda k: ["--sign-password-file", k.password],
                                       ["--sign-password-file", "needs --sign-pkcs12"]),
    "timestamp server that is no web address": (lambda k: ["--sign-pkcs12", k.p12, "--timestamp", "ftp://ts.example"],
                                                ["--timestamp", "http://"]),
}


class Refused(Folders):
    """Each refusal says why in a line naming the file, and leaves no image, no tree and no partial file."""

    def expect(self, options: list, stdin: str, status: int, fragments: list[str]) -> None:
        self.image.write_bytes(b"the previous image")
        done = self.make(*options, "--tree", self.out / "tree", stdin=stdin)
        self.assertEqual(done.returncode, status, done.stderr)
        lines = [line for line in done.stderr.splitlines() if all(f in line for f in fragments)]
        self.assertTrue(lines, f"no message line with {fragments}:\n{done.stderr}")
        self.assertEqual(sorted(p.name for p in self.out.iterdir()), ["cd.iso"], "something was written")
        self.assertEqual(self.image.read_bytes(), b"the previous image")

    def test_refusals(self) -> None:
        for name, (options, stdin, fragments) in REFUSED.items():
            with self.subTest(name):
                self.setUp()
                self.expect(options(KEYS), stdin, 1, fragments)

    def test_usage_errors(self) -> None:
        for name, (options, fragments) in USAGE.items():
            with self.subTest(name):
                self.setUp()
                self.expect(options(KEYS), "", 2, fragments)

    def test_every_certificate_problem_at_once(self) -> None:
        # A certificate both expired and not for code signing, and a folder problem beside it.
        cert, key = KEYS.ca.issue("both", extensions=pki.WEB_SERVER, valid_from=timedelta(days=-9),
                                  valid_until=timedelta(days=-2))
        (self.src / "Marlo.exe").unlink()
        done = self.make("--sign-cert", cert, "--sign-key", key)
        self.assertEqual(done.returncode, 1, done.stderr)
        for fragment in ("expired on", "not a certificate for code signing", "Marlo.exe", "3 problem(s)"):
            self.assertIn(fragment, done.stderr)
        self.assertEqual(list(self.out.iterdir()), [])


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    DEMO_CD, SETUP_EXE = Path(sys.argv[1]), Path(sys.argv[2])
    unittest.main(argv=sys.argv[:1] + sys.argv[3:])
