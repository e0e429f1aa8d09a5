#!/usr/bin/python3
"""The image of this build tree's demo CD, made by scripts/make-cd.sh from the stand-ins and read back
with isoinfo; and the names make-cd.sh keeps away from Setup.exe, against what the built Setup.exe
really imports and loads.

    test_demo_image.py DEMO_CD SETUP_EXE [unittest arguments]
"""
from __future__ import annotations

import configparser
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import pefile

import iso

HERE = Path(__file__).resolve().parent
SCRIPTS = HERE.parent.parent / "scripts"
sys.path.insert(0, str(SCRIPTS))
import make_cd  # noqa: E402

PROGRAMS = ("Marlo.exe", "acrobat.exe", "CompLink.exe", "DataMover.exe", "RomFlash.exe")
DEMO_CD = Path()
SETUP_EXE = Path()


class DemoImage(unittest.TestCase):
    def test_image_read_back_matches_the_tree(self) -> None:
        tmp = Path(tempfile.mkdtemp(prefix="make-cd-demo-"))
        self.addCleanup(shutil.rmtree, tmp)
        installers = tmp / "installers"
        installers.mkdir()
        for program in PROGRAMS:
            shutil.copy2(DEMO_CD / program, installers / program)
        image, tree = tmp / "marlo.iso", tmp / "tree"

        done = subprocess.run([str(SCRIPTS / "make-cd.sh"), str(installers), str(image), "--tree", str(tree),
                               "--setup-dir", str(DEMO_CD)], stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stderr)

        files, folders = iso.joliet_files(image)
        self.assertEqual((files, folders), iso.tree_files(tree))
        self.assertEqual(set(files), {"Setup.exe", "autorun.inf", "readme.txt", "focus.wav", *PROGRAMS})
        for path in files:
            self.assertEqual(iso.extract(image, path), (tree / path).read_bytes(), path)
        self.assertEqual(iso.extract(image, "Setup.exe"), SETUP_EXE.read_bytes())
        self.assertEqual(iso.extract(image, "readme.txt"), (DEMO_CD / "readme.txt").read_bytes())

        autorun = configparser.ConfigParser(interpolation=None)
        autorun.read_string(iso.extract(image, "autorun.inf").decode("cp1252"))
        self.assertEqual(dict(autorun["autorun"]),
                         {"open": "Setup.exe", "icon": "Setup.exe,0", "label": "Marlo Desktop"})
        self.assertEqual(iso.labels(image), ("Marlo Desktop", "Marlo Desktop"))
        self.assertIn(f"files: {len(files)}", done.stdout)


class SystemNames(unittest.TestCase):
    """Every DLL Setup.exe imports or names for loading is refused beside it."""

    def test_every_dll_setup_loads_is_kept_away(self) -> None:
        pe = pefile.PE(str(SETUP_EXE))
        imported = {entry.dll.decode("ascii") for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])}
        self.assertTrue(imported, "Setup.exe imports nothing?")
        data = SETUP_EXE.read_bytes()
        named = {m.decode("ascii") for m in re.findall(rb"[A-Za-z0-9_.-]+\.dll", data, re.IGNORECASE)}
        named |= {m.decode("utf-16-le") for m in re.findall(rb"(?:[A-Za-z0-9_.-]\0)+\.\0[dD]\0[lL]\0[lL]\0", data)}
        self.assertIn("winmm.dll", {n.lower() for n in named}, "the sound library is no longer named in Setup.exe?")
        for name in sorted(imported | named):
            with self.subTest(name):
                self.assertIsNotNone(make_cd.planted_reason(name), f"{name}: loaded by Setup.exe, allowed beside it")


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    DEMO_CD, SETUP_EXE = Path(sys.argv[1]), Path(sys.argv[2])
    unittest.main(argv=sys.argv[:1] + sys.argv[3:])
