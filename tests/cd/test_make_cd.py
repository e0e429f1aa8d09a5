#!/usr/bin/python3
"""scripts/make-cd.sh on small folders: what it refuses (and that it then writes nothing at all), what it
writes, read back with isoinfo, and what it lets through with a warning.

The launcher's files come from a small fixture folder (--setup-dir) with a stand-in Setup.exe, so no
Windows build is needed here; the image of the real demo CD is checked in the Windows trees.
"""
from __future__ import annotations

import configparser
import os
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

import iso

HERE = Path(__file__).resolve().parent
MAKE_CD = HERE.parent.parent / "scripts" / "make-cd.sh"
PROGRAMS = ("Marlo.exe", "acrobat.exe", "CompLink.exe", "DataMover.exe", "RomFlash.exe")
I386, AMD64 = 0x14C, 0x8664


def executable(size: int, machine: int = I386) -> bytes:
    """The first bytes of a Windows program: a DOS header pointing at a PE signature and machine type."""
    data = bytearray(size)
    data[0:2] = b"MZ"
    struct.pack_into("<I", data, 0x3C, 0x80)
    data[0x80:0x84] = b"PE\0\0"
    struct.pack_into("<H", data, 0x84, machine)
    return bytes(data)


def wave() -> bytes:
    return b"RIFF" + struct.pack("<I", 4) + b"WAVE"


def run(*args: str | os.PathLike, env: dict[str, str] | None = None) -> subprocess.CompletedProcess:
    return subprocess.run([str(MAKE_CD), *map(str, args)], stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, timeout=300, env=env)


class Folders(unittest.TestCase):
    """A good folder of installers, the launcher's files, and an empty folder for the output."""

    def setUp(self) -> None:
        self.fresh()

    def fresh(self) -> None:
        self.tmp = Path(tempfile.mkdtemp(prefix="make-cd-test-"))
        self.addCleanup(shutil.rmtree, self.tmp)
        self.setup_dir = self.tmp / "launcher"
        self.setup_dir.mkdir()
        (self.setup_dir / "Setup.exe").write_bytes(executable(3000))
        (self.setup_dir / "readme.txt").write_bytes(b"Leesmij van de build\r\n")
        (self.setup_dir / "focus.wav").write_bytes(wave())
        self.src = self.tmp / "installers"
        self.src.mkdir()
        for n, program in enumerate(PROGRAMS):
            (self.src / program).write_bytes(executable(1024 + 512 * n))
        (self.src / "docs").mkdir()
        (self.src / "docs" / "Handleiding.txt").write_bytes(b"Handleiding\r\n")
        self.out = self.tmp / "out"
        self.out.mkdir()
        self.image = self.out / "cd.iso"

    def make(self, *extra: str | os.PathLike, env: dict[str, str] | None = None) -> subprocess.CompletedProcess:
        return run(self.src, self.image, "--setup-dir", self.setup_dir, *extra, env=env)


def remove(path: Path) -> None:
    shutil.rmtree(path) if path.is_dir() else path.unlink()


def write(path: Path, data: bytes = b"x") -> None:
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)


def long_path(folder_chars: int, file_chars: int) -> str:
    return "y" * folder_chars + "/" + "x" * (file_chars - 4) + ".txt"


PATH_OF_240_BYTES = "y" * 40 + "/" + "z" * 40 + "/" + "x" * 34 + ".txt"


# name: (change to the good folders, extra arguments, exit status, fragments of one message line).
# A change gets the test case; its arguments may name paths below the test's folder as "{tmp}/...".
REFUSED = {
    "missing program": (lambda t: (t.src / "Marlo.exe").unlink(), [], 1, ["Marlo.exe", "missing", "--force"]),
    "text under a program's name": (lambda t: write(t.src / "acrobat.exe", b"installer"), [], 1,
                                    ["acrobat.exe", "not a Windows program", "MZ"]),
    "DOS header without a PE signature": (lambda t: write(t.src / "CompLink.exe", b"MZ" + bytes(62) + b"\xff" * 4),
                                          [], 1, ["CompLink.exe", "no \"PE\" signature"]),
    "folder under a program's name": (lambda t: (remove(t.src / "DataMover.exe"), (t.src / "DataMover.exe").mkdir()),
                                      ["--force"], 1, ["DataMover.exe", "is a folder"]),
    "names differing only by case": (lambda t: write(t.src / "docs" / "HANDLEIDING.TXT"), [], 1,
                                     ["docs/Handleiding.txt", "docs/HANDLEIDING.TXT", "only by case"]),
    "planted winmm.dll": (lambda t: write(t.src / "winmm.dll"), [], 1,
                          ["winmm.dll", "beside Setup.exe", "launcher loads"]),
    "planted DLL in other case, --force": (lambda t: write(t.src / "WinMM.DLL"), ["--force"], 1,
                                           ["WinMM.DLL", "beside"]),
    "planted DLL Windows loads": (lambda t: write(t.src / "uxtheme.dll"), [], 1, ["uxtheme.dll", "Windows loads"]),
    "system program by bare name": (lambda t: write(t.src / "rundll32.com"), [], 1, ["rundll32.com", "rundll32.exe"]),
    "text viewer": (lambda t: write(t.src / "notepad.exe", executable(512)), [], 1, ["notepad.exe", "may start"]),
    "redirection folder": (lambda t: (t.src / "Setup.exe.local").mkdir(), [], 1, ["Setup.exe.local", "DLLs"]),
    "over-long name": (lambda t: write(t.src / ("n" * 61 + ".txt")), [], 1, ["n" * 61 + ".txt", "65 characters", "64"]),
    "over-long path": (lambda t: write(t.src / long_path(58, 61)), [], 1, [long_path(58, 61), "241 bytes", "240"]),
    "character Windows cannot hold": (lambda t: write(t.src / "docs" / "wat?.txt"), [], 1, ["docs/wat?.txt", "'?'"]),
    "device name": (lambda t: write(t.src / "aux.txt"), [], 1, ["aux.txt", "device name"]),
    "device name in capitals": (lambda t: write(t.src / "AUX.txt"), [], 1, ["AUX.txt", "device name"]),
    "device name in mixed case": (lambda t: write(t.src / "docs" / "Con.txt"), [], 1, ["docs/Con.txt", "device name"]),
    "name ending with a full stop": (lambda t: write(t.src / "docs" / "notes."), [], 1, ["docs/notes.", "full stop"]),
    "name that is not UTF-8": (lambda t: write(Path(os.fsdecode(os.fsencode(t.src) + b"/caf\xe9.txt"))), [], 1,
                               ["caf", "not valid UTF-8"]),
    "own Setup.exe": (lambda t: write(t.src / "setup.EXE", executable(512)), [], 1, ["setup.EXE", "of its own"]),
    "own autorun.inf": (lambda t: write(t.src / "autorun.inf"), [], 1, ["autorun.inf", "of its own"]),
    "folder under the readme's name": (lambda t: (t.src / "ReadMe.txt").mkdir(), [], 1, ["ReadMe.txt", "folder"]),
    "link back to a folder above": (lambda t: (t.src / "docs" / "up").symlink_to(".."), [], 1, ["up", "link back"]),
    "pipe": (lambda t: os.mkfifo(t.src / "docs" / "pipe"), [], 1, ["pipe", "neither a file nor a folder"]),
    "over-long label": (None, ["--label", "Marlo Desktop 2.0"], 1, ["Marlo Desktop 2.0", "17 characters", "16"]),
    "label with a semicolon": (None, ["--label", "Marlo;2"], 1, ["--label 'Marlo;2'", "';'"]),
    "empty label": (None, ["--label", " "], 1, ["--label", "empty"]),
    "missing folder": (lambda t: shutil.rmtree(t.src), [], 1, ["installers", "no such folder"]),
    "file given as the folder": (lambda t: (shutil.rmtree(t.src), write(t.src)), [], 1, ["installers", "not a folder"]),
    "tree not empty": (lambda t: write(t.tmp / "tree" / "keep.txt"), ["--tree", "{tmp}/tree"], 1,
                       ["tree", "not empty"]),
    "tree inside the folder": (None, ["--tree", "{tmp}/installers/cd"], 1, ["installers/cd", "inside each other"]),
    "launcher folder without focus.wav": (lambda t: (t.setup_dir / "focus.wav").unlink(), ["--tree", "{tmp}/out/tree"],
                                          1, ["launcher/focus.wav", "missing"]),
}

# name: (arguments in place of SOURCE_DIR OUTPUT, exit status, fragments of one message line)
REFUSED_ARGUMENTS = {
    "output under a file": (["{src}", "{tmp}/launcher/readme.txt/cd.iso"], 1, ["cd.iso", "cannot be written"]),
    "output in a missing folder": (["{src}", "{tmp}/out/nieuw/cd.iso"], 1, ["nieuw/cd.iso", "cannot be written"]),
    "output is a folder": (["{src}", "{tmp}/out"], 1, ["out", "is a folder"]),
    "output inside the folder": (["{src}", "{tmp}/installers/cd.iso"], 1, ["installers/cd.iso", "inside the folder"]),
    "no arguments": ([], 2, ["usage"]),
    "one argument": (["{src}"], 2, ["usage"]),
    "unknown option": (["{src}", "{tmp}/out/cd.iso", "--bogus"], 2, ["--bogus"]),
    "option without its value": (["{src}", "{tmp}/out/cd.iso", "--label"], 2, ["--label"]),
}


class Refused(Folders):
    """Each case exits with its status and a message naming the file, and leaves no image, no partial file
    and no tree behind; the folders it was given are unchanged."""

    def expect_refusal(self, args: list[str], status: int, fragments: list[str]) -> None:
        before = iso.tree_files(self.src) if self.src.is_dir() else None
        done = run(*[a.format(tmp=self.tmp, src=self.src) for a in args])
        self.assertEqual(done.returncode, status, done.stderr)
        lines = [line for line in done.stderr.splitlines() if all(f in line for f in fragments)]
        self.assertTrue(lines, f"no message line with {fragments}:\n{done.stderr}")
        self.assertEqual(list(self.out.iterdir()), [], "something was written")
        if (self.tmp / "tree").exists():
            self.assertEqual([p.name for p in (self.tmp / "tree").iterdir()], ["keep.txt"])
        if before is not None:
            self.assertEqual(iso.tree_files(self.src), before, "the folder of installers changed")

    def test_refused_folders(self) -> None:
        for name, (change, extra, status, fragments) in REFUSED.items():
            with self.subTest(name):
                self.fresh()
                if change:
                    change(self)
                self.expect_refusal([str(self.src), str(self.image), "--setup-dir", str(self.setup_dir), *extra],
                                    status, fragments)

    def test_refused_arguments(self) -> None:
        for name, (args, status, fragments) in REFUSED_ARGUMENTS.items():
            with self.subTest(name):
                self.fresh()
                self.expect_refusal(args + ["--setup-dir", str(self.setup_dir)] if len(args) >= 2 else args, status,
                                    fragments)

    def test_every_problem_is_listed_at_once(self) -> None:
        (self.src / "Marlo.exe").unlink()
        write(self.src / "winmm.dll")
        done = self.make("--label", "x" * 17)
        self.assertEqual(done.returncode, 1)
        for fragment in ("Marlo.exe", "winmm.dll", "16", "3 problem(s)"):
            self.assertIn(fragment, done.stderr)

    def test_refused_run_keeps_the_previous_image(self) -> None:
        self.image.write_bytes(b"the previous image")
        write(self.src / "version.dll")
        self.assertEqual(self.make().returncode, 1)
        self.assertEqual(self.image.read_bytes(), b"the previous image")
        self.assertEqual(sorted(p.name for p in self.out.iterdir()), ["cd.iso"])


# A stand-in xorriso that writes part of the image and then reports: name: (its report, its exit status).
FAILED_WRITES = {
    "xorriso fails": ("xorriso : FAILURE : Image size exceeds free space on media", 5),
    "xorriso leaves a file out": ("libisofs: WARNING : File \"/x\" can't be added to Joliet tree", 0),
}


class FailedWrite(Folders):
    """An image that xorriso did not write whole is never left behind, nor put in place of the previous one."""

    def test_failed_writes(self) -> None:
        for name, (report, status) in FAILED_WRITES.items():
            with self.subTest(name):
                self.fresh()
                bin_dir = self.tmp / "bin"
                bin_dir.mkdir()
                fake = bin_dir / "xorriso"
                (bin_dir / "report").write_text(report + "\n")
                fake.write_text("#!/bin/sh\n"
                                'while [ $# -gt 1 ]; do [ "$1" = -o ] && printf part > "$2"; shift; done\n'
                                f'cat "{bin_dir}/report" >&2\nexit {status}\n')
                fake.chmod(0o755)
                self.image.write_bytes(b"the previous image")
                env = dict(os.environ, PATH=f"{bin_dir}{os.pathsep}{os.environ['PATH']}")
                done = self.make("--tree", self.out / "tree", env=env)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertIn(report, done.stderr)
                self.assertTrue(any("cd.iso" in line and "nothing was written" in line
                                    for line in done.stderr.splitlines()), done.stderr)
                self.assertEqual(self.image.read_bytes(), b"the previous image")
                self.assertEqual(sorted(p.name for p in self.out.iterdir()), ["cd.iso"])


    def test_stop_while_writing(self) -> None:
        bin_dir = self.tmp / "bin"
        bin_dir.mkdir()
        fake = bin_dir / "xorriso"
        fake.write_text("#!/bin/sh\n"
                        f'echo $$ > "{bin_dir}/pid"\n'
                        'while [ $# -gt 1 ]; do [ "$1" = -o ] && printf part > "$2"; shift; done\n'
                        "exec sleep 60\n")
        fake.chmod(0o755)
        env = dict(os.environ, PATH=f"{bin_dir}{os.pathsep}{os.environ['PATH']}", TMPDIR=str(self.tmp))
        process = subprocess.Popen([str(MAKE_CD), str(self.src), str(self.image), "--setup-dir", str(self.setup_dir)],
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   text=True, env=env)
        deadline = time.monotonic() + 60
        while not any(p.read_bytes() == b"part" for p in self.out.glob(".cd.iso.*")):
            self.assertLess(time.monotonic(), deadline, "the image was never started")
            time.sleep(0.05)
        process.send_signal(signal.SIGTERM)
        _, stderr = process.communicate(timeout=30)
        self.assertEqual(process.returncode, 1, stderr)
        self.assertIn("stopped; nothing was written", stderr)
        self.assertEqual(list(self.out.iterdir()), [])
        self.assertEqual([p.name for p in self.tmp.glob("make-cd-*")], [], "the temporary tree was left behind")
        self.assertFalse(Path(f"/proc/{(bin_dir / 'pid').read_text().strip()}").exists(), "xorriso still runs")


class Written(Folders):
    """The image holds the tree, under the names Windows reads, with the launcher and autorun.inf."""

    def read_autorun(self, image: Path) -> configparser.SectionProxy:
        data = iso.extract(image, "autorun.inf")
        self.assertTrue(data.endswith(b"\r\n") and b"\n" not in data.replace(b"\r\n", b""), data)
        parser = configparser.ConfigParser(interpolation=None)
        parser.read_string(data.decode("cp1252"))
        self.assertEqual(parser.sections(), ["autorun"])
        return parser["autorun"]

    def test_image_holds_the_tree(self) -> None:
        # Names at the limits: 64 characters, Joliet paths of 239 and exactly 240 bytes (two levels always
        # give an odd count, three can give 240: 1 + 3 + 2 * 118), Latin-1 letters.
        write(self.src / ("n" * 60 + ".txt"), b"64")
        write(self.src / long_path(58, 60), b"239")
        write(self.src / PATH_OF_240_BYTES, b"240")
        write(self.src / "Extra's" / "Leesmij één.txt", "ë".encode("cp1252"))
        self.image.write_bytes(b"the previous image")
        tree = self.out / "tree"

        done = self.make("--tree", tree)
        self.assertEqual(done.returncode, 0, done.stderr)

        files, folders = iso.joliet_files(self.image)
        self.assertEqual((files, folders), iso.tree_files(tree))
        expected = {"Setup.exe", "autorun.inf", "readme.txt", "focus.wav", *PROGRAMS, "docs/Handleiding.txt",
                    "n" * 60 + ".txt", long_path(58, 60), PATH_OF_240_BYTES, "Extra's/Leesmij één.txt"}
        self.assertEqual(set(files), expected)
        for path in expected - {"autorun.inf"}:
            source = self.setup_dir / path if path in ("Setup.exe", "readme.txt", "focus.wav") else self.src / path
            self.assertEqual(iso.extract(self.image, path), source.read_bytes(), path)
        autorun = self.read_autorun(self.image)
        self.assertEqual(dict(autorun), {"open": "Setup.exe", "icon": "Setup.exe,0", "label": "Marlo Desktop"})
        self.assertEqual(iso.labels(self.image), ("Marlo Desktop", "Marlo Desktop"))

        umask = os.umask(0)
        os.umask(umask)
        self.assertEqual(stat.S_IMODE(self.image.stat().st_mode), 0o666 & ~umask)
        self.assertEqual(sorted(p.name for p in self.out.iterdir()), ["cd.iso", "tree"])
        for line in ("files: 14", "label: Marlo Desktop", "fits a 650 MB CD: yes; a 700 MB CD: yes"):
            self.assertIn(line, done.stdout)
        self.assertIn(f"writing {self.image}", done.stderr)

    def test_own_readme_sound_and_label(self) -> None:
        write(self.src / "README.TXT", b"Eigen leesmij\r\n")
        write(self.src / "focus.wav", wave() + b"eigen")
        temporary = self.tmp / "tmp"
        temporary.mkdir()
        done = self.make("--label", "Marlo 2.0 (NL)", env=dict(os.environ, TMPDIR=str(temporary)))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(list(temporary.iterdir()), [], "the temporary tree was left behind")
        files, _ = iso.joliet_files(self.image)
        self.assertNotIn("readme.txt", files)
        self.assertEqual(iso.extract(self.image, "README.TXT"), b"Eigen leesmij\r\n")
        self.assertEqual(iso.extract(self.image, "focus.wav"), wave() + b"eigen")
        self.assertEqual(self.read_autorun(self.image)["label"], "Marlo 2.0 (NL)")
        self.assertEqual(iso.labels(self.image), ("Marlo 2.0 (NL)", "Marlo 2.0 (NL)"))
        self.assertEqual(list(self.out.iterdir()), [self.image])


# name: (change, extra arguments, fragments of the warning line, files the image must not hold)
WARNED = {
    "missing RomFlash.exe with --force": (lambda t: (t.src / "RomFlash.exe").unlink(), ["--force"],
                                          ["warning", "RomFlash.exe", "missing", "--force"], {"RomFlash.exe"}),
    "program name in another case": (lambda t: (t.src / "Marlo.exe").rename(t.src / "MARLO.EXE"), [],
                                     ["warning", "MARLO.EXE", "Marlo.exe"], {"Marlo.exe"}),
    "own focus.wav that is no sound": (lambda t: write(t.src / "focus.wav", b"geluid"), [],
                                       ["warning", "focus.wav", "not a WAVE file"], set()),
    "own focus.wav that is a RIFF film": (lambda t: write(t.src / "focus.wav", b"RIFF" + struct.pack("<I", 4) + b"AVI "),
                                          [], ["warning", "focus.wav", "not a WAVE file"], set()),
    "64-bit launcher": (lambda t: write(t.setup_dir / "Setup.exe", executable(3000, AMD64)), [],
                        ["warning", "Setup.exe", "32-bit"], set()),
}


class WrittenWithWarning(Folders):
    def test_warnings(self) -> None:
        for name, (change, extra, fragments, absent) in WARNED.items():
            with self.subTest(name):
                self.fresh()
                change(self)
                done = self.make(*extra)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertTrue(any(all(f in line for f in fragments) for line in done.stderr.splitlines()),
                                done.stderr)
                files, _ = iso.joliet_files(self.image)
                self.assertFalse(absent & set(files))
                self.assertIn("Setup.exe", files)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
