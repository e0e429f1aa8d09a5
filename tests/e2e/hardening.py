#!/usr/bin/env python3
"""The launcher on a CD that is not as it should be: many copies started at once, and pieces of the CD
missing, empty or not what their names say. It never crashes, never shows a message of its own, and
whatever is still there keeps working.
"""
from __future__ import annotations

import os
import sys
import time
from pathlib import Path
from typing import Callable

from harness import Session, Window, run_cases, windows_path
from launcher import hover, pointer, start_launcher
from sequence import PROMPT_CAPTION, WM_TIMER, cancel_by_click, wait_prompt
from workflow import (DEMO_FILES, associate_txt_with_notepad, click_chooser_button, click_face, marker,
                      wait_chooser, wait_started)

COPIES = 8
ROUNDS = 10
QUIET_S = 2.0  # how long the launcher must show nothing new after an action that finds nothing


def demo(name: str) -> Path:
    return Path(os.environ["DEMO_CD"]) / name


# What stands under a name instead of the real file.
def missing(_: Path) -> None:
    pass


def empty(path: Path) -> None:
    path.write_bytes(b"")


def garbage(path: Path) -> None:
    path.write_bytes(bytes(range(256)) * 16)


def folder(path: Path) -> None:
    path.mkdir()


BROKEN: dict[str, Callable[[Path], None]] = {"missing": missing, "empty": empty, "garbage": garbage}


def start_with(s: Session, name: str, how: Callable[[Path], None]):
    """The launcher from a demo CD whose file `name` is replaced as `how` says."""
    s.standin_log.unlink(missing_ok=True)
    process, window = start_launcher(s, files={n: demo(n) for n in DEMO_FILES if n != name},
                                     env={"STANDIN_CLOSE_AFTER_MS": "6000"})
    how(s.work / "cd" / name)
    return process, window


def own_windows(s: Session, pid: int) -> list[Window]:
    return [w for w in s.windows() if w.pid == pid and w.visible]


def assert_shows_only(s: Session, pid: int, titles: set[str], what: str) -> None:
    """For a while, the process shows no visible top-level window but those named."""
    deadline = time.monotonic() + QUIET_S
    while time.monotonic() < deadline:
        extra = [w.title for w in own_windows(s, pid) if w.title not in titles]
        if extra:
            raise AssertionError(f"{what}: the launcher shows {extra}")
        time.sleep(0.2)


def quit_with_einde(s: Session, process, window: Window) -> None:
    click_face(s, window, "exit")
    s.wait_exit(process, "the launcher, after Einde,")


def many_copies_at_once_leave_one_launcher(s: Session) -> None:
    cd = s.make_cd({"Setup.exe": demo("Setup.exe")})
    for round_ in range(ROUNDS):
        copies = [s.start(cd, "Setup.exe") for _ in range(COPIES)]
        first = s.wait_until(f"round {round_}: a launcher window",
                             lambda: [w for w in s.windows(prop="Setup") if w.visible])
        s.wait_until(f"round {round_}: every other copy to end",
                     lambda: sum(p.poll() is None for p in copies) == 1, timeout=60)
        launchers = [w for w in s.windows(prop="Setup")]
        if len(launchers) != 1:
            raise AssertionError(f"round {round_}: {len(launchers)} launcher windows: {launchers}")
        survivor = next(p for p in copies if p.poll() is None)
        codes = sorted(p.returncode for p in copies if p is not survivor)
        if any(codes):
            raise AssertionError(f"round {round_}: copies ended with {codes}")
        s.close_window(first[0].hwnd)
        s.wait_exit(survivor, f"round {round_}: the launcher, after WM_CLOSE,")
        s.wait_until(f"round {round_}: no launcher left", lambda: not s.windows(prop="Setup"))


def broken_sound_changes_nothing_but_the_sound(s: Session) -> None:
    for label, how in {**BROKEN, "a folder": folder}.items():
        process, window = start_with(s, "focus.wav", how)
        for button in ("install", "readme", "exit"):
            hover(s, window, button)
        assert_shows_only(s, window.pid, {"Setup"}, f"focus.wav {label}")
        pointer("click", "1")
        s.wait_exit(process, f"the launcher with focus.wav {label}, after Einde,")
        s.close()
        s.processes.clear()
        s.work_reset()


def broken_readme_shows_nothing_of_its_own(s: Session) -> None:
    associate_txt_with_notepad(s)
    for label, how in BROKEN.items():
        process, window = start_with(s, "readme.txt", how)
        click_face(s, window, "readme")
        # Whatever the viewer makes of it is the viewer's: the launcher itself shows nothing.
        assert_shows_only(s, window.pid, {"Setup"}, f"readme.txt {label}")
        for viewer in [w for w in s.windows() if w.visible and w.image_name.lower() == "notepad.exe"]:
            s.close_window(viewer.hwnd, missing_ok=True)
        quit_with_einde(s, process, window)
        s.close()
        s.processes.clear()
        s.work_reset()


def broken_installers_start_nothing_and_the_rest_works(s: Session) -> None:
    for label, how in BROKEN.items():
        # Acrobat Reader's installer broken: the chooser stays, CompanionLink still starts.
        process, window = start_with(s, "acrobat.exe", how)
        click_face(s, window, "install")
        chooser = wait_chooser(s)
        click_chooser_button(s, chooser, "acrobat")
        assert_shows_only(s, window.pid, {"Setup", "Kies een optie"}, f"acrobat.exe {label}")
        click_chooser_button(s, chooser, "companionlink")
        wait_started(s, s.work / "cd", ["CompLink.exe"])
        click_chooser_button(s, chooser, "exit")
        s.wait_exit(process, f"the launcher with acrobat.exe {label}, after Einde en terug naar Windows,")
        s.close()
        s.processes.clear()
        s.work_reset()

        # The suite's installer broken: the marker is still left and the launcher still ends.
        marker().unlink(missing_ok=True)
        process, window = start_with(s, "Marlo.exe", how)
        click_face(s, window, "install")
        click_chooser_button(s, wait_chooser(s), "desktop")
        s.wait_exit(process, f"the launcher with Marlo.exe {label}, after Marlo Desktop Installeren,")
        if not marker().exists():
            raise AssertionError(f"Marlo.exe {label}: no C:\\Zelto.dat")
        marker().unlink()
        s.close()
        s.processes.clear()
        s.work_reset()


# System programs the launcher or Windows might start by bare name; a copy on the disc must never run.
PLANTED_PROGRAMS = ("notepad.exe", "rundll32.exe", "msiexec.exe", "explorer.exe", "cmd.exe")


def planted_system_programs_never_run(s: Session) -> None:
    """Stand-ins named like system programs lie beside Setup.exe (the current folder too); the read-me
    and every chooser button start what they mean, and none of the planted ones."""
    associate_txt_with_notepad(s)
    s.standin_log.unlink(missing_ok=True)
    planted = {name: demo("acrobat.exe") for name in PLANTED_PROGRAMS}
    process, window = start_launcher(s, files={**{n: demo(n) for n in DEMO_FILES}, **planted},
                                     env={"STANDIN_CLOSE_AFTER_MS": "6000"})
    cd = s.work / "cd"
    # A screen reader's questions load the accessibility library.
    s.accessible(window.hwnd, 1000)
    click_face(s, window, "readme")
    viewer = s.wait_until("the text viewer", lambda: next(
        (w for w in s.windows() if w.visible and w.image_name.lower() == "notepad.exe"), None))
    if not viewer.image.lower().startswith("c:\\windows\\"):
        raise AssertionError(f"the viewer ran from {viewer.image}")
    s.close_window(viewer.hwnd)
    click_face(s, window, "install")
    chooser = wait_chooser(s)
    for button in ("acrobat", "companionlink"):
        click_chooser_button(s, chooser, button)
    wait_started(s, cd, ["acrobat.exe", "CompLink.exe"])
    sequence_steps(s, chooser)
    click_chooser_button(s, chooser, "desktop")
    s.wait_exit(process, "the launcher, after Marlo Desktop Installeren,")
    wait_started(s, cd, ["acrobat.exe", "CompLink.exe", "Marlo.exe"])
    marker().unlink(missing_ok=True)


# Windows takes these from the system folder whatever lies beside a program (its KnownDLLs), and Wine's
# loader, told to prefer native DLLs, does not: they are the system's to protect, not the program's.
KNOWN_DLLS = {"advapi32.dll", "clbcatq.dll", "combase.dll", "comdlg32.dll", "coml2.dll", "gdi32.dll",
              "gdiplus.dll", "imagehlp.dll", "imm32.dll", "kernel32.dll", "msctf.dll", "msvcrt.dll", "normaliz.dll",
              "nsi.dll", "ole32.dll", "oleaut32.dll", "psapi.dll", "rpcrt4.dll", "sechost.dll", "setupapi.dll",
              "shcore.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "wldap32.dll", "ws2_32.dll"}
# Wine's own pieces that its user32 and C runtime bring in before the program's first instruction.
WINE_LOAD_TIME = {"ntdll.dll", "kernelbase.dll", "win32u.dll", "ucrtbase.dll", "zlib1.dll", "version.dll"}
# Loaded while the launcher runs, and the usual names planted next to installers.
RUN_TIME = {"winmm.dll", "msacm32.dll", "mmdevapi.dll", "uxtheme.dll", "dwmapi.dll", "cryptbase.dll",
            "comctl32.dll", "propsys.dll", "profapi.dll", "userenv.dll", "wininet.dll", "dbghelp.dll", "msi.dll",
            "oleacc.dll"}


def sequence_steps(s: Session, chooser: Window) -> None:
    """The post-install sequence's first two steps, armed from outside as a probe would: the restart
    prompt (answered with Cancel), and the step that reads the older suite's settings."""
    s.post(chooser.hwnd, WM_TIMER, 0)
    # The stand-ins just started may hold the keyboard focus: Cancel is clicked.
    cancel_by_click(s, wait_prompt(s))
    s.wait_until("the prompt gone", lambda: not [w for w in s.windows(title=PROMPT_CAPTION) if w.visible])
    s.post(chooser.hwnd, WM_TIMER, 1)


def journey(s: Session, process, window: Window) -> None:
    """Every button: the hover sound on each, the readme, the chooser and each installer it starts,
    and the post-install sequence's first steps."""
    for button in ("exit", "readme", "install"):
        hover(s, window, button)
    # A screen reader's questions load the accessibility library.
    s.accessible(window.hwnd, 1000)
    click_face(s, window, "readme")
    viewer = s.wait_until("the text viewer", lambda: next(
        (w for w in s.windows() if w.visible and w.image_name.lower() == "notepad.exe"), None))
    s.close_window(viewer.hwnd, missing_ok=True)
    click_face(s, window, "install")
    chooser = wait_chooser(s)
    for button in ("acrobat", "companionlink"):
        click_chooser_button(s, chooser, button)
    sequence_steps(s, chooser)
    click_chooser_button(s, chooser, "desktop")
    s.wait_exit(process, "the launcher, after Marlo Desktop Installeren,")
    marker().unlink(missing_ok=True)


def planted_dlls_are_never_loaded(s: Session) -> None:
    """Canary DLLs under the name of every DLL the launcher loads while it runs lie beside Setup.exe
    (its current folder too) and in Setup.exe.local, and Wine is told to prefer them to its own: the
    whole journey loads none of them."""
    associate_txt_with_notepad(s)
    # Which DLLs a journey loads: read from the running launcher just before it ends.
    process, window = start_launcher(s, files={n: demo(n) for n in DEMO_FILES})
    s.accessible(window.hwnd, 1000)
    click_face(s, window, "install")
    wait_chooser(s)
    loaded = {Path(m.replace("\\", "/")).name.lower() for m in s.modules(window.pid)}
    s.key("Escape")
    s.wait_exit(process, "the launcher, after Escape,")
    planted = sorted(n for n in (loaded | RUN_TIME) - KNOWN_DLLS - WINE_LOAD_TIME if n.endswith(".dll"))
    s.close()
    s.processes.clear()
    s.work_reset()

    canary = Path(os.environ["E2E_CANARY"])
    markers = s.work / "markers"
    markers.mkdir()
    files = {n: demo(n) for n in DEMO_FILES}
    files.update({name: canary for name in planted})
    files.update({f"Setup.exe.local/{name}": canary for name in planted})
    overrides = ";".join(filter(None, [os.environ.get("WINEDLLOVERRIDES", ""),
                                       ",".join(n[:-4] for n in planted) + "=n,b"]))
    process, window = start_launcher(s, files=files, env={
        "WINEDLLOVERRIDES": overrides, "CANARY_DIR": windows_path(markers), "STANDIN_CLOSE_AFTER_MS": "6000"})
    journey(s, process, window)
    loaded_by_launcher = sorted(m.name for m in markers.iterdir() if m.name.endswith(" in Setup.exe"))
    if loaded_by_launcher:
        raise AssertionError(f"the launcher loaded planted DLLs: {loaded_by_launcher} (planted: {planted})")
    if not planted:
        raise AssertionError("nothing was planted")


CASES = {
    "planted_dlls_are_never_loaded": planted_dlls_are_never_loaded,
    "planted_system_programs_never_run": planted_system_programs_never_run,
    "many_copies_at_once_leave_one_launcher": many_copies_at_once_leave_one_launcher,
    "broken_sound_changes_nothing_but_the_sound": broken_sound_changes_nothing_but_the_sound,
    "broken_readme_shows_nothing_of_its_own": broken_readme_shows_nothing_of_its_own,
    "broken_installers_start_nothing_and_the_rest_works": broken_installers_start_nothing_and_the_rest_works,
}

if __name__ == "__main__":
    sys.exit(run_cases(CASES))
