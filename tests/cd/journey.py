#!/usr/bin/python3
"""The whole way of the CD: scripts/make-cd.sh turns the stand-ins into an image, the image is extracted
with isoinfo (not with xorriso, which wrote it), and the launcher runs under Wine from the extracted tree
as it would from the disc: shown with its own pictures, Installeren opens the chooser, and "Marlo Desktop
Installeren" starts the suite's installer (the stand-in Marlo.exe) from the disc and ends the launcher.
A disc whose Setup.exe make-cd.sh signed (with a throw-away certificate authority) starts the same way.
"""
from __future__ import annotations

import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "e2e"))

import certificates  # noqa: E402
import iso  # noqa: E402
from harness import Session, run_cases, windows_path  # noqa: E402
from launcher import pointer, wait_for_faces  # noqa: E402
from workflow import STANDIN_CLOSE_AFTER_MS, install_the_suite, marker, wait_started  # noqa: E402

MAKE_CD = HERE.parent.parent / "scripts" / "make-cd.sh"
PROGRAMS = ("Marlo.exe", "acrobat.exe", "CompLink.exe", "DataMover.exe", "RomFlash.exe")
LAUNCHER_SIZE = (440, 440)


def burn_and_extract(s: Session, *extra: str) -> Path:
    """The demo CD's stand-ins through make-cd.sh into an image, and the image's files into a folder."""
    demo = Path(os.environ["DEMO_CD"])
    installers = s.work / "installers"
    installers.mkdir()
    for program in PROGRAMS:
        shutil.copy2(demo / program, installers / program)
    image = s.work / "marlo.iso"
    done = subprocess.run([str(MAKE_CD), str(installers), str(image), "--setup-dir", str(demo), *extra],
                          stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=300)
    if done.returncode != 0:
        raise AssertionError(f"make-cd.sh failed ({done.returncode}):\n{done.stderr}")
    disc = s.work / "disc"
    disc.mkdir()
    iso.extract_all(image, disc)
    return disc


def start_from_disc(s: Session, disc: Path):
    """Starts the disc's Setup.exe; returns its process and its window once shown with its three faces."""
    pointer("mousemove", "0", "0")
    s.standin_log.unlink(missing_ok=True)
    process = s.start(disc, "Setup.exe", env={"STANDIN_CLOSE_AFTER_MS": str(STANDIN_CLOSE_AFTER_MS)})

    def shown():
        first = [w for w in s.windows(prop="Setup") if w.visible and w.size == LAUNCHER_SIZE]
        if not first:
            return None
        again = s.window(first[0].hwnd)
        return again if again is not None and again.rect == first[0].rect else None

    window = s.wait_until("the launcher from the extracted disc", shown)
    expected = windows_path(disc / "Setup.exe")
    if window.image.lower() != expected.lower():
        raise AssertionError(f"the launcher window belongs to {window.image}, not to {expected}")
    wait_for_faces(s, window, {"install": "normal", "readme": "normal", "exit": "normal"})
    s.screenshot("")
    return process, window


def cd_image_runs_the_launcher(s: Session) -> None:
    disc = burn_and_extract(s)
    process, window = start_from_disc(s, disc)

    install_the_suite(s, process, window)
    wait_started(s, disc, ["Marlo.exe"])
    marker().unlink(missing_ok=True)


def signed_cd_image_runs_the_launcher(s: Session) -> None:
    keys = Path(tempfile.mkdtemp(prefix="keys-", dir=s.work))
    authority = certificates.Authority(keys / "ca")
    cert, key = authority.issue("signer")
    disc = burn_and_extract(s, "--sign-cert", str(cert), "--sign-key", str(key), "--sign-ca", str(authority.cert))
    verified = subprocess.run(["osslsigncode", "verify", "-CAfile", str(authority.cert),
                               "-in", str(disc / "Setup.exe")], stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, timeout=120)
    if verified.returncode != 0:
        raise AssertionError(f"the disc's Setup.exe is not signed by the test authority:\n{verified.stdout}")
    process, _ = start_from_disc(s, disc)
    s.key("Escape")
    s.wait_exit(process, "the signed launcher, after Esc,")


CASES = {"cd_image_runs_the_launcher": cd_image_runs_the_launcher,
         "signed_cd_image_runs_the_launcher": signed_cd_image_runs_the_launcher}

if __name__ == "__main__":
    sys.exit(run_cases(CASES))
