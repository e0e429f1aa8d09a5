#!/usr/bin/env python3
"""The launcher on a Windows where it has no administrator's rights, as far as Wine can show it.

Wine runs everything as an administrator, so a marker that cannot be made is made here by a folder
named C:\\Zelto.dat (creating a file in its place is refused as access denied, as the root of C: refuses
a user without elevation). The launcher then asks for an elevated copy of itself; whether Wine grants
it or not, the suite's installer starts exactly once, from the disc.

Also: a launcher started from another folder (a command prompt on C:, or one that stands in a folder
of the disc's own drive while the disc is that drive's root) still finds the disc's files, and an
installer that announces a setting change to every window before it goes (a plain SendMessage
broadcast, which waits for every window's answer) does not hang the chooser's wait for it.
"""
from __future__ import annotations

import os
import shutil
import sys
import time
from pathlib import Path

from harness import Session, run_cases, windows_path
from launcher import Screen, start_launcher
from sequence import TIMER_INSTALLER, WM_TIMER, wait_prompt
from workflow import (DEMO_FILES, associate_txt_with_notepad, click_face, install_the_suite, marker,
                      start_from_demo_cd, started_programs, wait_chooser, wait_started, wait_viewer)

ELEVATED_ARGUMENT = "/elevated-marker-and-installer"
# The elevated copy's exit codes: the installer started (0x4D61), or not (2). No ordinary run ends with
# either. A Windows program's exit code reaches Linux as Wine's exit status, which keeps its low 8 bits.
EXIT_INSTALLER_STARTED = 0x4D61 & 0xFF
EXIT_INSTALLER_NOT_STARTED = 2
INSTALLER_TITLE = "Installshield Wizard"
# Long enough for a second start of the installer to have logged itself.
SETTLE_S = 3.0
# The drive the disc stands at the root of, as a CD drive would.
DISC_DRIVE = "M:"


def refused_marker(s: Session, body) -> None:
    """Runs body with a folder where the marker belongs, and removes it afterwards."""
    path = marker()
    if path.is_dir():
        path.rmdir()
    path.unlink(missing_ok=True)
    path.mkdir()
    try:
        body()
    finally:
        path.rmdir()


def assert_started_once_from(s: Session, cd: Path, program: str) -> None:
    wait_started(s, cd, [program])
    time.sleep(SETTLE_S)
    starts = [entry for entry in started_programs(s) if entry[0] == program]
    if len(starts) != 1:
        raise AssertionError(f"{program} started {len(starts)} times: {started_programs(s)}")


def shows_text(window) -> bool:
    """Whether the window, on top, shows dark text in its document area (below caption and menu)."""
    if window is None or not window.foreground:
        return False
    left, top, right, bottom = window.rect
    screen = Screen()
    dark = sum(1 for x in range(left + 10, right - 30, 3) for y in range(top + 60, bottom - 30, 3)
               if sum(screen.rgb(x, y)) < 240)
    return dark > 50


def marker_refused_still_starts_the_suite_once(s: Session) -> None:
    def body() -> None:
        process, window, cd = start_from_demo_cd(s)
        install_the_suite(s, process, window)
        assert_started_once_from(s, cd, "Marlo.exe")
        if not marker().is_dir():
            raise AssertionError("the folder in the marker's place was changed")
    refused_marker(s, body)


def private_argument_by_hand_only_starts_the_suite(s: Session) -> None:
    """The elevated copy's argument, typed by hand: no window, the marker and the installer once, and
    nothing else; with the marker refused it does not ask for elevation again."""
    demo_cd = Path(os.environ["DEMO_CD"])
    for refused in (False, True):
        s.work_reset()
        s.standin_log.unlink(missing_ok=True)
        marker().unlink(missing_ok=True)
        cd = s.make_cd({"Setup.exe": Path(os.environ["SETUP_EXE"]),
                        **{name: demo_cd / name for name in DEMO_FILES}})

        def body() -> None:
            process = s.start(cd, "Setup.exe", ELEVATED_ARGUMENT, env={"STANDIN_CLOSE_AFTER_MS": "3000"})
            code = s.wait_exit(process, "the elevated copy")
            if code != EXIT_INSTALLER_STARTED:
                raise AssertionError(f"the elevated copy ended with {code}, not with its code for a started "
                                     f"installer ({EXIT_INSTALLER_STARTED}): the chooser would start it again")
            assert_started_once_from(s, cd, "Marlo.exe")
            shown = [w for w in s.windows(prop="Setup") if w.visible]
            if shown:
                raise AssertionError(f"the elevated copy showed {shown}")

        if refused:
            refused_marker(s, body)
        else:
            body()
            if not marker().is_file() or marker().stat().st_size != 0:
                raise AssertionError("the elevated copy did not leave an empty C:\\Zelto.dat")
            marker().unlink()


def private_argument_without_the_disc_installer_starts_nothing(s: Session) -> None:
    """The elevated copy runs with the user's consent to Setup.exe: without Marlo.exe beside it, it
    starts no other "Marlo.exe" (here one in a folder on PATH, which the shell's search would find) and
    says so with its exit code."""
    demo_cd = Path(os.environ["DEMO_CD"])
    marker().unlink(missing_ok=True)
    s.standin_log.unlink(missing_ok=True)
    cd = s.make_cd({"Setup.exe": Path(os.environ["SETUP_EXE"]),
                    **{name: demo_cd / name for name in DEMO_FILES if name != "Marlo.exe"}})
    elsewhere = s.work / "on path"
    elsewhere.mkdir()
    shutil.copyfile(demo_cd / "Marlo.exe", elsewhere / "Marlo.exe")
    process = s.start(cd, "Setup.exe", ELEVATED_ARGUMENT,
                      env={"WINEPATH": windows_path(elsewhere), "STANDIN_CLOSE_AFTER_MS": "3000"})
    code = s.wait_exit(process, "the elevated copy")
    time.sleep(SETTLE_S)
    if started_programs(s):
        raise AssertionError(f"the elevated copy started {started_programs(s)}")
    if code != EXIT_INSTALLER_NOT_STARTED:
        raise AssertionError(f"the elevated copy ended with {code}, not {EXIT_INSTALLER_NOT_STARTED}")
    marker().unlink(missing_ok=True)


def started_from_c_root_uses_the_disc(s: Session) -> None:
    """Started by full path with C:\\ as the working folder: Leesmij shows the disc's readme, and the
    installer is the disc's, started with the disc as its working folder."""
    associate_txt_with_notepad(s)
    demo_cd = Path(os.environ["DEMO_CD"])
    s.standin_log.unlink(missing_ok=True)
    drive_c = Path(os.environ["WINEPREFIX"]) / "drive_c"
    # An empty readme.txt where the working folder is: opened in place of the disc's, it shows no text.
    decoy = drive_c / "readme.txt"
    decoy.write_bytes(b"")
    try:
        from_c_root(s, {name: demo_cd / name for name in DEMO_FILES}, drive_c)
    finally:
        decoy.unlink()


def from_c_root(s: Session, files: dict[str, Path], drive_c: Path) -> None:
    process, window = start_launcher(s, files=files, env={"STANDIN_CLOSE_AFTER_MS": "6000"}, cwd=drive_c)
    cd = s.work / "cd"

    click_face(s, window, "readme")
    shown = wait_viewer(s)
    # The viewer shows the disc's text, not an empty document (a "readme.txt" looked for on C:).
    s.wait_until("the readme's text in the viewer", lambda: shows_text(s.window(shown.hwnd)), timeout=10)
    s.screenshot("viewer")
    s.close_window(shown.hwnd)

    install_the_suite(s, process, window)
    wait_started(s, cd, ["Marlo.exe"])
    marker().unlink(missing_ok=True)


def started_at_a_drive_root_from_its_subfolder_uses_the_disc(s: Session) -> None:
    """The disc at the root of a drive (M:\\Setup.exe), started from a prompt that stands in a folder of
    that drive: "M:" alone means that folder, not the drive's root. Leesmij shows the disc's readme, and
    the installer starts with the root of the disc as its working folder. (Wine's shell looks in the
    program's own folder before the working folder, so here it is the installer's working folder that
    shows where the launcher stands.)"""
    associate_txt_with_notepad(s)
    demo_cd = Path(os.environ["DEMO_CD"])
    s.standin_log.unlink(missing_ok=True)
    empty = s.work / "empty.txt"
    empty.write_bytes(b"")
    cd = s.work / "cd"
    # Wine's drive letters are links in the prefix; a folder is named by the deepest drive holding it.
    drive = Path(os.environ["WINEPREFIX"]) / "dosdevices" / DISC_DRIVE.lower()
    drive.unlink(missing_ok=True)
    drive.symlink_to(cd, target_is_directory=True)
    try:
        process, window = start_launcher(
            s, files={**{name: demo_cd / name for name in DEMO_FILES}, "sub/readme.txt": empty},
            env={"STANDIN_CLOSE_AFTER_MS": "6000"}, cwd=cd / "sub")
        if window.image.lower() != f"{DISC_DRIVE}\\setup.exe".lower():
            raise AssertionError(f"the launcher runs as {window.image}, not from the root of {DISC_DRIVE}")

        click_face(s, window, "readme")
        shown = wait_viewer(s)
        s.wait_until("the disc's readme text in the viewer, not the empty readme.txt of the prompt's folder",
                     lambda: shows_text(s.window(shown.hwnd)), timeout=10)
        s.close_window(shown.hwnd)

        install_the_suite(s, process, window)
        want = [("Marlo.exe", "", f"{DISC_DRIVE}\\")]
        try:
            s.wait_until("the installer, started in the root of the disc",
                         lambda: started_programs(s) == want, timeout=20)
        except AssertionError:
            raise AssertionError(f"started (program, arguments, working folder) {started_programs(s)}, "
                                 f"expected {want}") from None
    finally:
        marker().unlink(missing_ok=True)
        drive.unlink()


def installer_broadcast_before_it_goes_still_brings_the_prompt(s: Session) -> None:
    process, window, cd = start_from_demo_cd(s)
    click_face(s, window, "install")
    chooser = wait_chooser(s)

    shutil.copyfile(os.environ["TITLE_WINDOW"], cd / "TitleWindow.exe")
    installer = s.start(cd, "TitleWindow.exe", "--broadcast", INSTALLER_TITLE, "2000")
    s.wait_until("the installer stand-in", lambda: s.windows(title=INSTALLER_TITLE))
    s.post(chooser.hwnd, WM_TIMER, TIMER_INSTALLER)

    wait_prompt(s)  # only once the installer's window has gone, so its broadcast was answered
    s.screenshot("prompt")
    s.wait_exit(installer, "the installer stand-in, after its broadcast,")
    s.key("Escape")
    s.wait_until("the prompt gone", lambda: not [w for w in s.windows(title="Herstarten") if w.visible])
    s.close_window(chooser.hwnd)
    s.wait_exit(process, "the launcher, after its chooser was closed,")


if __name__ == "__main__":
    sys.exit(run_cases({
        "unelevated_marker_refused_still_starts_the_suite_once": marker_refused_still_starts_the_suite_once,
        "unelevated_private_argument_by_hand_only_starts_the_suite": private_argument_by_hand_only_starts_the_suite,
        "unelevated_private_argument_without_the_disc_installer_starts_nothing":
            private_argument_without_the_disc_installer_starts_nothing,
        "unelevated_started_from_c_root_uses_the_disc": started_from_c_root_uses_the_disc,
        "unelevated_started_at_a_drive_root_from_its_subfolder_uses_the_disc":
            started_at_a_drive_root_from_its_subfolder_uses_the_disc,
        "unelevated_installer_broadcast_before_it_goes_still_brings_the_prompt":
            installer_broadcast_before_it_goes_still_brings_the_prompt,
    }))
