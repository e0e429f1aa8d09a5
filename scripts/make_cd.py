#!/usr/bin/python3
"""Makes the installation CD: checks a folder of component installers, lays out the CD tree with the
launcher and writes an ISO 9660 image with Joliet and Rock Ridge names (xorriso).

Run through scripts/make-cd.sh; `make-cd.sh --help` lists the options. Exit status: 0 when the image was
written, 1 when nothing was written (the check refused the folder, or a step failed), 2 for a usage error.
Nothing is written before the whole check has passed, and the image appears under its name only once it
is complete.
"""
from __future__ import annotations

import argparse
import os
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field
from pathlib import Path

import cd_signing

ROOT = Path(__file__).resolve().parent.parent
SHIPPING_PRESET = "win32"
SHIPPING_CD = ROOT / "build" / SHIPPING_PRESET / "cd"

EXIT_WRITTEN, EXIT_REFUSED, EXIT_USAGE = 0, 1, 2

DEFAULT_LABEL = "Marlo Desktop"
SETUP = "Setup.exe"
AUTORUN = "autorun.inf"
README = "readme.txt"
FOCUS_SOUND = "focus.wav"

# The programs the launcher starts by bare name from the CD's root: the chooser's visible buttons, its
# hidden buttons and the post-install steps.
PROGRAMS = ("Marlo.exe", "acrobat.exe", "CompLink.exe", "DataMover.exe", "RomFlash.exe")

# Joliet, the names Windows reads from a CD: 64 UTF-16 units a name, 16 a volume label, and a path of at
# most 240 bytes counted as mkisofs and libisofs count it (1 for the root, then 1 + 2 per character for
# each folder or file on the way down).
JOLIET_NAME_MAX = 64
JOLIET_LABEL_MAX = 16
JOLIET_PATH_MAX = 240
# Characters that Joliet or Windows file names cannot hold.
FORBIDDEN_NAME_CHARS = set('*/:;?\\<>"|')
WINDOWS_DEVICE_NAMES = {"con", "prn", "aux", "nul"} | {f"{d}{n}" for d in ("com", "lpt") for n in range(1, 10)}

# Sectors of 2048 bytes on a 74-minute ("650 MB") and an 80-minute ("700 MB") CD-R.
DISCS = (("650 MB", 333_000), ("700 MB", 360_000))
SECTOR = 2048
MB = 1024 * 1024

# Names beside Setup.exe that Windows would load or run in place of its own file. The launcher's folder
# (the CD's root) is also its current folder, and both are searched before the system folder for any DLL
# that is not a KnownDLL and for a program started by a bare or relative name.
LAUNCHER_DLLS = {
    # Imported by Setup.exe, or soon to be (the chooser and readme opener use the shell and the registry).
    "kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll", "advapi32.dll", "shell32.dll",
    # Loaded at run time for the hover sound, and what it loads in turn to play a sound.
    "winmm.dll", "winmmbase.dll", "msacm32.dll", "msacm32.drv", "wdmaud.drv", "midimap.dll", "ksuser.dll",
    "avrt.dll", "mmdevapi.dll", "audioses.dll",
    # Loaded at run time when assistive technology (a screen reader) asks about the launcher's buttons.
    "oleacc.dll", "ole32.dll", "oleaut32.dll",
    # Looked for by the 32-bit compiler runtime's start-up code, which takes its unwinder over if loaded.
    "libgcc_s_dw2-1.dll",
}
WINDOWS_DLLS = {
    # Loaded by Windows into a program that shows windows: themes, the compositor, input, version checks.
    "version.dll", "uxtheme.dll", "dwmapi.dll", "comctl32.dll", "imm32.dll", "msctf.dll", "textinputframework.dll",
    "coremessaging.dll", "coreuicomponents.dll", "wintypes.dll", "kernel.appcore.dll", "msimg32.dll",
    "usp10.dll", "lpk.dll", "textshaping.dll", "powrprof.dll", "umpdc.dll",
    # Loaded at start-up and for security and profiles.
    "cryptbase.dll", "cryptsp.dll", "rsaenh.dll", "bcryptprimitives.dll", "sspicli.dll", "secur32.dll",
    "profapi.dll", "userenv.dll", "ntmarta.dll", "wldp.dll", "wintrust.dll", "crypt32.dll", "msasn1.dll",
    "apphelp.dll", "dbghelp.dll", "dbgcore.dll",
    # Loaded by the shell when it opens a file or starts a program.
    "propsys.dll", "windows.storage.dll", "edputil.dll", "urlmon.dll", "iertutil.dll", "linkinfo.dll",
    "ntshrui.dll", "cscapi.dll", "srvcli.dll", "netutils.dll", "mpr.dll", "shfolder.dll", "setupapi.dll",
    "cfgmgr32.dll", "devobj.dll", "windowscodecs.dll",
}
# System programs the launcher starts or may start: the viewer of the text file association, the
# restart, and what the shell itself starts to open a file. A bare name also finds these extensions.
SYSTEM_PROGRAMS = {"notepad", "wordpad", "write", "rundll32", "msiexec", "explorer", "cmd", "openwith"}
PROGRAM_EXTENSIONS = (".exe", ".com", ".bat", ".cmd", ".pif", ".scr", ".vbs", ".vbe", ".js", ".jse", ".wsf",
                      ".wsh", ".msc")
# A Setup.exe.local file or folder makes Windows load Setup.exe's DLLs from beside it; an external
# manifest can change which DLLs it binds to.
SETUP_REDIRECTS = {"setup.exe.local", "setup.exe.manifest"}


def planted_reason(name: str) -> str | None:
    """Why a file of this name must not sit beside Setup.exe, or None."""
    lower = name.lower()
    if lower in LAUNCHER_DLLS:
        return "named like a DLL the launcher loads: Windows could load this one in place of its own"
    if lower in WINDOWS_DLLS:
        return "named like a DLL Windows loads into the launcher: it could be loaded in place of Windows' own"
    stem, ext = os.path.splitext(lower)
    if stem in SYSTEM_PROGRAMS and ext in PROGRAM_EXTENSIONS:
        return f"named like the system program {stem}.exe that the launcher may start: it could run in its place"
    if lower in SETUP_REDIRECTS:
        return "makes Windows take the launcher's DLLs or manifest from the CD instead of the system"
    return None


class Problems:
    """What the check found: errors refuse the image, warnings are printed and let it through."""

    def __init__(self) -> None:
        self.errors: list[str] = []
        self.warnings: list[str] = []

    def error(self, where: object, text: str) -> None:
        self.errors.append(f"{where}: {text}")

    def warn(self, where: object, text: str) -> None:
        self.warnings.append(f"{where}: {text}")

    def print(self) -> None:
        for line in self.warnings:
            print(f"make-cd: warning: {line}", file=sys.stderr)
        for line in self.errors:
            print(f"make-cd: {line}", file=sys.stderr)


def check_label(label: str, problems: Problems) -> None:
    where = f"--label {label!r}"
    if not label.strip():
        problems.error(where, "the volume label is empty")
        return
    if len(label) > JOLIET_LABEL_MAX:
        problems.error(where, f"{len(label)} characters; a Joliet volume label holds at most {JOLIET_LABEL_MAX} "
                              "(ISO 9660 allows 32)")
    bad = sorted({c for c in label if not (" " <= c <= "~") or c in FORBIDDEN_NAME_CHARS})
    if bad:
        problems.error(where, f"holds {''.join(bad)!r}: a volume label takes printable ASCII characters "
                              f"except {''.join(sorted(FORBIDDEN_NAME_CHARS))}")
    if label != label.strip():
        problems.error(where, "starts or ends with a blank, which the disc would not keep")


def check_name(name: str, relative: str, problems: Problems) -> None:
    """One name of a file or folder, against what Joliet and Windows can hold."""
    try:
        name.encode("utf-8")
    except UnicodeEncodeError:
        problems.error(relative, "the name is not valid UTF-8, so it cannot be written as a Joliet name")
        return
    if any(ord(c) > 0xFFFF for c in name):
        problems.error(relative, "the name holds a character beyond what Joliet names (UCS-2) can hold")
    if len(name) > JOLIET_NAME_MAX:
        problems.error(relative, f"the name has {len(name)} characters; Joliet allows {JOLIET_NAME_MAX}")
    bad = sorted({c for c in name if c in FORBIDDEN_NAME_CHARS or ord(c) < 0x20})
    if bad:
        problems.error(relative, f"the name holds {''.join(bad)!r}, which Joliet or Windows names cannot hold")
    if name.endswith((".", " ")):
        problems.error(relative, "the name ends with a full stop or a blank, which Windows drops")
    if name.split(".")[0].rstrip(" ").lower() in WINDOWS_DEVICE_NAMES:
        problems.error(relative, "the name is a Windows device name; Windows cannot open such a file")


def joliet_path_bytes(parts: tuple[str, ...]) -> int:
    return 1 + sum(1 + 2 * len(part.encode("utf-16-le", "surrogatepass")) // 2 for part in parts)


def windows_executable(path: Path) -> tuple[str | None, int | None]:
    """(None, machine) for a Windows executable; (why not, None) otherwise."""
    try:
        with open(path, "rb") as f:
            dos = f.read(64)
            if len(dos) < 64 or dos[:2] != b"MZ":
                return "not a Windows program: it does not start with an \"MZ\" executable header", None
            pe_offset = struct.unpack_from("<I", dos, 0x3C)[0]
            f.seek(pe_offset)
            pe = f.read(6)
    except OSError as error:
        return f"cannot be read: {error.strerror}", None
    if len(pe) < 6 or pe[:4] != b"PE\0\0":
        return "not a Windows program: it has a DOS header but no \"PE\" signature", None
    return None, struct.unpack_from("<H", pe, 4)[0]


@dataclass
class SourceFile:
    parts: tuple[str, ...]  # the path below the folder, one name per level
    path: Path  # where it is read from

    @property
    def relative(self) -> str:
        return "/".join(self.parts)


@dataclass
class Layout:
    """Everything the CD tree will hold, as found by the check."""
    files: list[SourceFile] = field(default_factory=list)
    folders: list[tuple[str, ...]] = field(default_factory=list)
    readme: Path | None = None  # the author's own, or None for the default
    focus_sound: Path | None = None


def scan_source(source: Path, problems: Problems, force: bool) -> Layout:
    layout = Layout()
    if not source.exists():
        problems.error(source, "no such folder")
        return layout
    if not source.is_dir():
        problems.error(source, "not a folder")
        return layout
    _scan_folder(source, (), layout, problems, visited=set())
    _check_root(source, layout, problems, force)
    return layout


def _scan_folder(folder: Path, parts: tuple[str, ...], layout: Layout, problems: Problems,
                 visited: set[tuple[int, int]]) -> None:
    try:
        info = folder.stat()
        if (info.st_dev, info.st_ino) in visited:
            problems.error(folder, "a link back to a folder above it: the tree would never end")
            return
        visited = visited | {(info.st_dev, info.st_ino)}
        entries = sorted(os.scandir(folder), key=lambda e: e.name)
    except OSError as error:
        problems.error(folder, f"cannot be read: {error.strerror}")
        return
    seen: dict[str, str] = {}
    for entry in entries:
        entry_parts = parts + (entry.name,)
        relative = "/".join(entry_parts)
        check_name(entry.name, relative, problems)
        twin = seen.get(entry.name.casefold())
        if twin is not None:
            problems.error(relative, f"differs from {'/'.join(parts + (twin,))} only by case; Windows "
                                     "sees one name")
        seen[entry.name.casefold()] = entry.name
        if joliet_path_bytes(entry_parts) > JOLIET_PATH_MAX:
            problems.error(relative, f"the path takes {joliet_path_bytes(entry_parts)} bytes as a Joliet path; "
                                     f"at most {JOLIET_PATH_MAX} are allowed (2 a character, 1 a level)")
        path = Path(entry.path)
        try:
            mode = path.stat().st_mode  # follows links: a linked file or folder is copied as what it points to
        except OSError as error:
            problems.error(path, f"cannot be read: {error.strerror}")
            continue
        if stat.S_ISDIR(mode):
            layout.folders.append(entry_parts)
            _scan_folder(path, entry_parts, layout, problems, visited)
        elif stat.S_ISREG(mode):
            try:
                with open(path, "rb"):
                    pass
            except OSError as error:
                problems.error(path, f"cannot be read: {error.strerror}")
                continue
            layout.files.append(SourceFile(entry_parts, path))
        else:
            problems.error(path, "neither a file nor a folder")


def _check_root(source: Path, layout: Layout, problems: Problems, force: bool) -> None:
    root = {f.parts[0].casefold(): f for f in layout.files if len(f.parts) == 1}
    root_folders = {p[0].casefold(): p[0] for p in layout.folders if len(p) == 1}
    for made in (SETUP, AUTORUN):
        own = root.get(made.casefold()) or root_folders.get(made.casefold())
        if own is not None:
            name = own.relative if isinstance(own, SourceFile) else own
            problems.error(source / name, f"the folder holds a {made} of its own; make-cd.sh writes the CD's "
                                          f"{made}: remove it from the folder")
    for program in PROGRAMS:
        found = root.get(program.casefold())
        if found is None:
            where = source / program
            text = "missing: the launcher starts it by this name"
            if program.casefold() in root_folders:
                text = "is a folder, not a program: the launcher starts a program by this name"
                problems.error(where, text)
            elif force:
                problems.warn(where, text + " (written anyway: --force)")
            else:
                problems.error(where, text + " (--force writes the image without it)")
            continue
        if found.parts[0] != program:
            problems.warn(found.path, f"the launcher asks for {program}; Windows finds it under this name too, "
                                      "but rename it to the exact name")
        why_not, _ = windows_executable(found.path)
        if why_not:
            problems.error(found.path, why_not)
    for name in sorted({f.parts[0] for f in layout.files if len(f.parts) == 1} |
                       {p[0] for p in layout.folders if len(p) == 1}):
        reason = planted_reason(name)
        if reason:
            problems.error(source / name, f"must not sit beside {SETUP}: {reason}")
    for default in (README, FOCUS_SOUND):
        if default.casefold() in root_folders:
            problems.error(source / root_folders[default.casefold()], f"a folder where the CD's {default} goes")
    readme = root.get(README.casefold())
    layout.readme = readme.path if readme else None
    sound = root.get(FOCUS_SOUND.casefold())
    layout.focus_sound = sound.path if sound else None
    if sound is not None:
        with open(sound.path, "rb") as f:
            head = f.read(12)
        if head[:4] != b"RIFF" or head[8:12] != b"WAVE":
            problems.warn(sound.path, "not a WAVE file: the launcher will play no sound")


def inside(path: Path, folder: Path) -> bool:
    return path == folder or folder in path.parents


def check_output(output: Path, source: Path, tree: Path | None, problems: Problems) -> None:
    parent = output.parent
    if output.is_dir():
        problems.error(output, "is a folder; give the name of the image file")
        return
    if source.is_dir() and inside(output.resolve(), source.resolve()):
        problems.error(output, f"lies inside the folder {source}, which goes onto the CD")
        return
    if tree is not None and inside(output.resolve(), tree.resolve()):
        problems.error(output, f"lies inside the CD tree {tree}")
        return
    try:
        # Proves the folder takes a new file, without touching OUTPUT itself.
        fd, probe = tempfile.mkstemp(prefix=f".{output.name}.", suffix=".check", dir=parent)
        os.close(fd)
        os.unlink(probe)
    except OSError as error:
        problems.error(output, f"cannot be written: {error.strerror or error}")


def check_tree(tree: Path, source: Path, problems: Problems) -> None:
    if source.is_dir() and (inside(tree.resolve(), source.resolve()) or inside(source.resolve(), tree.resolve())):
        problems.error(tree, f"the CD tree and the folder {source} must not lie inside each other")
    elif tree.exists() and not tree.is_dir():
        problems.error(tree, "--tree names a file; give a new or empty folder")
    elif tree.is_dir() and any(tree.iterdir()):
        problems.error(tree, "--tree names a folder that is not empty; give a new or empty folder")
    elif not tree.exists() and not tree.parent.is_dir():
        problems.error(tree, f"--tree: the folder {tree.parent} does not exist")


def build_shipping_setup() -> Path:
    """Builds the shipping launcher and its default files, as the README's build does; returns their folder."""
    log = ROOT / "build" / "make-cd-build.log"
    log.parent.mkdir(parents=True, exist_ok=True)
    steps = []
    if not (SHIPPING_CD.parent / "CMakeCache.txt").exists():
        steps.append(["cmake", "--preset", SHIPPING_PRESET])
    steps.append(["cmake", "--build", "--preset", SHIPPING_PRESET, "--target", "democd"])
    print(f"make-cd: building {SETUP} ({SHIPPING_CD.parent.relative_to(ROOT)}); log in {log}", file=sys.stderr)
    with open(log, "wb") as out:
        for step in steps:
            done = subprocess.run(step, cwd=ROOT, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
            if done.returncode:
                raise Failure(log, f"building {SETUP} failed ({' '.join(step)}); see this log")
    return SHIPPING_CD


class Failure(Exception):
    """A step after the check failed; nothing was written."""

    def __init__(self, where: object, text: str):
        super().__init__(f"{where}: {text}")


def launcher_files(setup_dir: Path | None) -> dict[str, Path]:
    folder = setup_dir if setup_dir is not None else build_shipping_setup()
    files = {name: folder / name for name in (SETUP, README, FOCUS_SOUND)}
    for path in files.values():
        if not path.is_file():
            raise Failure(path, "missing" + (" (--setup-dir)" if setup_dir is not None else ""))
    why_not, machine = windows_executable(files[SETUP])
    if why_not:
        raise Failure(files[SETUP], why_not)
    if machine != 0x14C:
        print(f"make-cd: warning: {files[SETUP]}: not the 32-bit build: it will not run on 32-bit Windows",
              file=sys.stderr)
    return files


def autorun_inf(label: str) -> bytes:
    lines = ["[autorun]", f"open={SETUP}", f"icon={SETUP},0", f"label={label}"]
    return ("\r\n".join(lines) + "\r\n").encode("cp1252")


def lay_out_tree(tree: Path, layout: Layout, launcher: dict[str, Path], label: str) -> int:
    """Fills the CD tree; returns the number of files in it."""
    tree.mkdir(exist_ok=True)
    for parts in layout.folders:
        tree.joinpath(*parts).mkdir()
    for f in layout.files:
        shutil.copy2(f.path, tree.joinpath(*f.parts))
    shutil.copy2(launcher[SETUP], tree / SETUP)
    (tree / AUTORUN).write_bytes(autorun_inf(label))
    count = len(layout.files) + 2
    if layout.readme is None:
        shutil.copy2(launcher[README], tree / README)
        count += 1
    if layout.focus_sound is None:
        shutil.copy2(launcher[FOCUS_SOUND], tree / FOCUS_SOUND)
        count += 1
    return count


def write_image(tree: Path, output: Path, label: str, files: int) -> None:
    """Writes the image beside OUTPUT and renames it into place only when xorriso has finished well."""
    if shutil.which("xorriso") is None:
        raise Failure("xorriso", "not installed; run scripts/install-deps.sh")
    fd, partial_name = tempfile.mkstemp(prefix=f".{output.name}.", suffix=".partial", dir=output.parent)
    os.close(fd)
    partial = Path(partial_name)
    umask = os.umask(0)
    os.umask(umask)
    os.chmod(partial, 0o666 & ~umask)  # as a file made by hand would be, not mkstemp's owner-only mode
    print(f"make-cd: writing {output} ({files} files)", file=sys.stderr)
    try:
        command = ["xorriso", "-as", "mkisofs", "-r", "-J", "-input-charset", "utf-8", "-V", label,
                   "-o", str(partial), str(tree)]
        messages: list[str] = []
        with subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True, errors="replace") as xorriso:
            assert xorriso.stderr is not None
            try:
                for line in xorriso.stderr:
                    line = line.rstrip("\n")
                    messages.append(line)
                    if line.endswith("% done"):
                        print(f"make-cd: writing {output}: {line.split(':')[-1].strip()}", file=sys.stderr)
            except BaseException:
                xorriso.kill()
                raise
        # libisofs leaves out, with a warning only, a file whose name Joliet cannot hold: the check should
        # have refused it, but an image that lacks a file is never passed as written.
        dropped = [m for m in messages if m.startswith("libisofs:") or "SORRY" in m or "FAILURE" in m]
        if xorriso.returncode != 0 or dropped:
            details = "\n".join(dropped or messages[-10:])
            what = f"xorriso failed (exit status {xorriso.returncode})" if xorriso.returncode else \
                "xorriso left part of the tree out of the image"
            raise Failure(output, f"{what}; nothing was written:\n{details}")
        os.replace(partial, output)
    finally:
        partial.unlink(missing_ok=True)


def summary(output: Path, files: int, label: str) -> str:
    size = output.stat().st_size
    sectors = -(-size // SECTOR)
    fits = "; ".join(f"a {name} CD: {'yes' if sectors <= capacity else 'no'}" for name, capacity in DISCS)
    return (f"make-cd: wrote {output}\n"
            f"  files: {files}\n"
            f"  size:  {size / MB:.1f} MB ({size:,} bytes)\n"
            f"  label: {label}\n"
            f"  fits {fits}")


def parse_args(argv: list[str]) -> argparse.Namespace:
    parser = argparse.ArgumentParser(
        prog="make-cd.sh",
        description="Checks a folder of component installers and writes the installation CD's image: "
                    f"the folder's files, {SETUP}, {AUTORUN}, {README} and {FOCUS_SOUND}.",
        epilog="Exit status: 0 the image was written; 1 nothing was written (the check refused the folder, or "
               "a step failed); 2 usage error.")
    parser.add_argument("source", type=Path, metavar="SOURCE_DIR", help="the folder of installers")
    parser.add_argument("output", type=Path, metavar="OUTPUT.iso", help="the image to write")
    parser.add_argument("--label", default=DEFAULT_LABEL, metavar="TEXT",
                        help=f"the volume label (default: {DEFAULT_LABEL}; at most {JOLIET_LABEL_MAX} characters)")
    parser.add_argument("--tree", type=Path, metavar="DIR",
                        help="make the CD tree in DIR (new or empty) and keep it; default: a temporary folder")
    parser.add_argument("--force", action="store_true",
                        help="write the image even if some of the launcher's programs are missing")
    parser.add_argument("--setup-dir", type=Path, metavar="DIR",
                        help=f"take {SETUP} and the default {README} and {FOCUS_SOUND} from DIR instead of "
                             f"building the shipping {SETUP} ({SHIPPING_CD.relative_to(ROOT)})")
    cd_signing.add_options(parser)
    args = parser.parse_args(argv)
    cd_signing.check_usage(parser, args)
    return args


def make_cd(args: argparse.Namespace, signer: cd_signing.Signer | None = None) -> int:
    source = args.source
    output = args.output.absolute()
    tree = args.tree.absolute() if args.tree is not None else None

    problems = Problems()
    check_label(args.label, problems)
    layout = scan_source(source, problems, args.force)
    if tree is not None:
        check_tree(tree, source, problems)
    check_output(output, source, tree, problems)
    if signer is not None:
        signer.check(problems)
    if problems.errors:
        problems.print()
        print(f"make-cd: refused: {len(problems.errors)} problem(s) above; nothing was written", file=sys.stderr)
        return EXIT_REFUSED

    problems.print()  # the warnings
    tree_existed = tree is not None and tree.exists()
    work = Path(tempfile.mkdtemp(prefix="make-cd-")) if tree is None else tree
    written = False
    try:
        launcher = launcher_files(args.setup_dir)
        if signer is not None:
            # The CD gets a signed copy; the build's own Setup.exe stays unsigned and reproducible.
            launcher[SETUP] = signer.sign(launcher[SETUP])
        files = lay_out_tree(work, layout, launcher, args.label)
        write_image(work, output, args.label, files)
        written = True
    except (Failure, cd_signing.SigningFailure, OSError) as error:
        print(f"make-cd: {error}", file=sys.stderr)
        return EXIT_REFUSED
    finally:
        # The temporary tree always goes; a tree asked for with --tree is kept only with its image, and an
        # empty folder given for it is left empty again.
        if tree is None or (not written and not tree_existed):
            shutil.rmtree(work, ignore_errors=True)
        elif not written:
            for child in work.iterdir():
                shutil.rmtree(child) if child.is_dir() and not child.is_symlink() else child.unlink()
    print(summary(output, files, args.label))
    return EXIT_WRITTEN


def main(argv: list[str]) -> int:
    args = parse_args(argv)  # exits with 2 on a usage error
    # A stop from outside unwinds like an error, so the partial image and the temporary tree are removed.
    def stopped(*_: object) -> None:
        print("make-cd: stopped; nothing was written", file=sys.stderr)
        sys.exit(EXIT_REFUSED)

    signal.signal(signal.SIGTERM, stopped)
    signer = cd_signing.Signer(args) if cd_signing.signing_asked(args) else None
    try:
        return make_cd(args, signer)
    except KeyboardInterrupt:
        print("make-cd: interrupted; nothing was written", file=sys.stderr)
        return 130
    finally:
        if signer is not None:
            signer.close()  # the password's file goes with its folder


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
