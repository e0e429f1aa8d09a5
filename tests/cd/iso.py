"""Reads a CD image back without xorriso, which wrote it: the Joliet tree (the names Windows reads) through
isoinfo from genisoimage, and the volume labels straight from the volume descriptors.

Names are passed through isoinfo as ISO 8859-1, the widest Western character set it converts Joliet names
to, so a test name may hold any Latin-1 letter.
"""
from __future__ import annotations

import os
import re
import subprocess
from pathlib import Path

SECTOR = 2048
FIRST_DESCRIPTOR = 16
TERMINATOR = 255
JOLIET_ESCAPES = (b"%/@", b"%/C", b"%/E")
CHARSET = "iso8859-1"

_ENTRY = re.compile(r"^(?P<mode>[-d]\S*)\s+\d+\s+\d+\s+\d+\s+(?P<size>\d+) .*?\]  (?P<name>.*) $")


def _isoinfo(image: Path, *args: str | bytes) -> bytes:
    return subprocess.run(["isoinfo", "-i", str(image), "-J", "-j", CHARSET, *args], stdin=subprocess.DEVNULL,
                          capture_output=True, check=True, timeout=120).stdout


def joliet_files(image: Path) -> tuple[dict[str, int], set[str]]:
    """({path: size} of every file, {path} of every folder), paths relative with '/'."""
    files: dict[str, int] = {}
    folders: set[str] = set()
    folder = ""
    for line in _isoinfo(image, "-l").decode("latin-1").splitlines():
        if line.startswith("Directory listing of /"):
            folder = line[len("Directory listing of /"):].strip()
            continue
        match = _ENTRY.match(line)
        if not match or match["name"] in (".", ".."):
            continue
        path = folder + match["name"]
        if match["mode"].startswith("d"):
            folders.add(path)
        else:
            files[path] = int(match["size"])
    return files, folders


def extract(image: Path, path: str) -> bytes:
    return _isoinfo(image, "-x", ("/" + path).encode("latin-1"))


def extract_all(image: Path, into: Path) -> None:
    files, folders = joliet_files(image)
    for folder in sorted(folders):
        (into / folder).mkdir(parents=True)
    for path in files:
        (into / path).write_bytes(extract(image, path))


def labels(image: Path) -> tuple[str, str]:
    """(the primary volume label, the Joliet volume label) as stored in the volume descriptors."""
    primary = joliet = None
    with open(image, "rb") as f:
        for number in range(FIRST_DESCRIPTOR, FIRST_DESCRIPTOR + 32):
            f.seek(number * SECTOR)
            descriptor = f.read(SECTOR)
            if len(descriptor) < SECTOR or descriptor[1:6] != b"CD001" or descriptor[0] == TERMINATOR:
                break
            if descriptor[0] == 1:
                primary = descriptor[40:72].decode("ascii").rstrip(" ")
            elif descriptor[0] == 2 and descriptor[88:91] in JOLIET_ESCAPES:
                joliet = descriptor[40:72].decode("utf-16-be").rstrip(" ")
    if primary is None or joliet is None:
        raise AssertionError(f"{image}: no {'primary' if primary is None else 'Joliet'} volume descriptor")
    return primary, joliet


def tree_files(tree: Path) -> tuple[dict[str, int], set[str]]:
    """The same view of a folder on disk."""
    files: dict[str, int] = {}
    folders: set[str] = set()
    for folder, subfolders, names in os.walk(tree):
        relative = Path(folder).relative_to(tree)
        folders.update((relative / name).as_posix() for name in subfolders)
        files.update({(relative / name).as_posix(): (Path(folder) / name).stat().st_size for name in names})
    return files, folders
