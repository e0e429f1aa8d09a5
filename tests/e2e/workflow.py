#!/usr/bin/env python3
"""The launcher doing its job, as a person uses it: the read-me button shows readme.txt in the viewer
Windows associates with text files, the install button opens the component chooser, and the chooser's
buttons start the installers from the CD folder. Every way out ends the program.

Programs the launcher starts are the demo CD's stand-ins; each logs its name, arguments and folder to
STANDIN_LOG and closes by itself after STANDIN_CLOSE_AFTER_MS.
"""
from __future__ import annotations

import os
import subprocess
import sys
from pathlib import Path

from harness import Session, Window, run_cases, windows_path
from launcher import Screen, face_origin, pointer, start_launcher, wait_for_faces

CHOOSER_TITLE = "Kies een optie"
CHOOSER_BUTTONS = {
    "desktop": 1001,
    "acrobat": 1002,
    "exit": 1003,
    "companionlink": 1004,
}
STANDIN_CLOSE_AFTER_MS = 6000
DEMO_FILES = ("readme.txt", "focus.wav", "Marlo.exe", "acrobat.exe", "CompLink.exe", "DataMover.exe", "RomFlash.exe")


def marker() -> Path:
    return Path(os.environ["WINEPREFIX"]) / "drive_c" / "Zelto.dat"


def start_from_demo_cd(s: Session):
    demo_cd = Path(os.environ["DEMO_CD"])
    s.standin_log.unlink(missing_ok=True)
    process, window = start_launcher(
        s,
        files={name: demo_cd / name for name in DEMO_FILES},
        env={"STANDIN_CLOSE_AFTER_MS": str(STANDIN_CLOSE_AFTER_MS)},
    )
    cd = s.work / "cd"
    return process, window, cd


def click(x: int, y: int) -> None:
    pointer("mousemove", str(x), str(y))
    pointer("mousemove", str(x + 1), str(y + 1))
    pointer("click", "1")


def click_face(s: Session, window: Window, button: str) -> None:
    """A press and release on one of the launcher's pictures, once it shows its hover face."""
    x, y = face_origin(window, button)
    pointer("mousemove", str(x + 80), str(y + 20))
    pointer("mousemove", str(x + 81), str(y + 21))
    wait_for_faces(s, window, {button: "hover"})
    pointer("click", "1")


def wait_chooser(s: Session) -> Window:
    return s.wait_until("the chooser", lambda: next((w for w in s.windows(title=CHOOSER_TITLE) if w.visible), None))


def move_into_view(s: Session, window: Window, owner: Window) -> Window:
    """Moves an owned window so that it reaches past its owner's right edge, and returns it as moved.

    Wine 8 under Xvfb shows an owned top-level window that lies wholly inside its owner's rectangle as a
    black area (the owner's unpainted surface), although the window has painted and takes its clicks:
    a plain Win32 program with a popup owned by another shows the same, and so does any position
    wholly inside the owner, while one that reaches past the owner's edge shows its pixels. Pictures
    of the chooser are therefore taken after this move; its place is checked before it.
    """
    left, top = window.rect[:2]
    shift = owner.rect[2] - window.rect[2] + 20
    subprocess.run(["xdotool", "search", "--name", f"^{window.title}$", "windowmove", str(left + shift), str(top)],
                   check=True, timeout=30)
    return s.wait_until("the window moved", lambda: next(
        (w for w in s.windows(title=window.title) if w.rect[0] == left + shift), None))


def wait_painted(s: Session, window: Window) -> None:
    """Waits until the window's place on the screen shows more than a flat fill (it has painted)."""
    left, top, right, bottom = window.rect

    def painted() -> bool:
        screen = Screen()
        colours = {screen.rgb(x, y) for x in range(left + 2, right - 2, 7) for y in range(top + 2, bottom - 2, 7)}
        return len(colours) >= 4

    s.wait_until("the window painted", painted, timeout=10)


def click_chooser_button(s: Session, chooser: Window, name: str) -> None:
    button = s.children(chooser.hwnd)[CHOOSER_BUTTONS[name]]
    left, top, right, bottom = button.rect
    click((left + right) // 2, (top + bottom) // 2)


def started_programs(s: Session) -> list[tuple[str, str, str]]:
    if not s.standin_log.exists():
        return []
    lines = s.standin_log.read_bytes().decode("cp1252").split("\r\n")
    return [tuple(line.split("\t")) for line in lines if line]  # type: ignore[misc]


def wait_started(s: Session, cd: Path, expected: list[str]) -> None:
    """Waits until the stand-ins named have logged their start, in that order, from the CD folder."""
    want = [(name, "", windows_path(cd)) for name in expected]
    try:
        s.wait_until(f"the programs {expected}", lambda: started_programs(s) == want, timeout=20)
    except AssertionError:
        raise AssertionError(f"started {started_programs(s)}, expected {want}") from None


def centre(rect: tuple[int, int, int, int]) -> tuple[float, float]:
    return (rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2


def assert_centred(what: str, rect, around) -> None:
    (x, y), (cx, cy) = centre(rect), centre(around)
    if abs(x - cx) > 1 or abs(y - cy) > 1:
        raise AssertionError(f"{what} at {rect} is not centred on {around}")


def launcher_enabled(s: Session, window: Window) -> bool:
    now = s.window(window.hwnd)
    return now is not None and now.enabled


def associate_txt_with_notepad(s: Session) -> None:
    """Windows associates .txt files with Notepad through the "txtfile" type; Wine 8's prefix has that
    association, Wine 10's (the 32-bit run) has the type but not the ".txt" key. Make sure it is there."""
    subprocess.run([s.wine, "reg", "add", "HKLM\\Software\\Classes\\.txt", "/ve", "/d", "txtfile", "/f"],
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True,
                   timeout=60)


def wait_viewer(s: Session) -> Window:
    """readme.txt shown by the viewer associated with text files (Wine's Notepad)."""
    return s.wait_until("readme.txt in the text viewer", lambda: next(
        (w for w in s.windows() if w.visible and "readme" in w.title.lower() and w.image_name.lower() == "notepad.exe"),
        None))


# The cases

def readme_opens_in_the_associated_viewer(s: Session) -> None:
    associate_txt_with_notepad(s)
    process, window, cd = start_from_demo_cd(s)
    assert_centred("the launcher", window.rect, s.work_area(window.hwnd))
    click_face(s, window, "readme")

    shown = wait_viewer(s)
    s.screenshot("viewer")
    s.close_window(shown.hwnd)
    if process.poll() is not None:
        raise AssertionError("the launcher ended after opening the readme")
    # The launcher still works: Einde ends it.
    click_face(s, window, "exit")
    s.wait_exit(process, "the launcher, after Einde,")


def install_opens_the_chooser_centred_over_a_disabled_launcher(s: Session) -> None:
    process, window, cd = start_from_demo_cd(s)
    s.screenshot("launcher")
    click_face(s, window, "install")
    chooser = wait_chooser(s)
    assert_centred("the chooser", chooser.rect, window.rect)
    if launcher_enabled(s, window):
        raise AssertionError("the launcher is enabled while the chooser is up")
    buttons = s.children(chooser.hwnd)
    hidden = [id for id in (1006, 1007) if buttons[id].visible]
    if hidden:
        raise AssertionError(f"buttons {hidden} are shown")
    wait_painted(s, move_into_view(s, chooser, window))
    s.screenshot("chooser")
    s.key("Escape")
    s.wait_exit(process, "the launcher, after Escape in the chooser,")
    if started_programs(s):
        raise AssertionError(f"Escape started {started_programs(s)}")


def desktop_button_leaves_the_marker_and_starts_the_suite(s: Session) -> None:
    marker().write_bytes(b"left over from an earlier run")
    process, window, cd = start_from_demo_cd(s)
    click_face(s, window, "install")
    chooser = wait_chooser(s)
    click_chooser_button(s, chooser, "desktop")
    s.wait_exit(process, "the launcher, after Marlo Desktop Installeren,")
    wait_started(s, cd, ["Marlo.exe"])
    if not marker().exists() or marker().stat().st_size != 0:
        raise AssertionError(f"C:\\Zelto.dat is {'missing' if not marker().exists() else 'not empty'}")
    marker().unlink()


def acrobat_and_companionlink_start_and_the_chooser_stays(s: Session) -> None:
    process, window, cd = start_from_demo_cd(s)
    click_face(s, window, "install")
    chooser = wait_chooser(s)
    click_chooser_button(s, chooser, "acrobat")
    wait_started(s, cd, ["acrobat.exe"])
    chooser = wait_chooser(s)
    click_chooser_button(s, chooser, "companionlink")
    wait_started(s, cd, ["acrobat.exe", "CompLink.exe"])
    chooser = wait_chooser(s)
    if process.poll() is not None:
        raise AssertionError("the launcher ended")
    click_chooser_button(s, chooser, "exit")
    s.wait_exit(process, "the launcher, after Einde en terug naar Windows,")


def context_menu_install_opens_the_chooser(s: Session) -> None:
    process, window, cd = start_from_demo_cd(s)
    s.key("shift+F10")
    s.key("i")
    wait_chooser(s)
    s.key("Escape")
    s.wait_exit(process, "the launcher, after Escape in the chooser,")


def context_menu_readme_opens_the_viewer(s: Session) -> None:
    associate_txt_with_notepad(s)
    process, window, cd = start_from_demo_cd(s)
    s.key("shift+F10")
    s.key("l")
    shown = wait_viewer(s)
    s.close_window(shown.hwnd)
    # Where the keyboard focus goes once the viewer has closed is the window manager's choice.
    click_face(s, window, "exit")
    s.wait_exit(process, "the launcher, after Einde,")


def context_menu_exit_ends_the_program(s: Session) -> None:
    process, window, cd = start_from_demo_cd(s)
    x, y = window.rect[0] + 60, window.rect[1] + 60
    pointer("mousemove", str(x), str(y))
    pointer("click", "3")
    s.wait_until("the context menu", lambda: next((w for w in s.windows() if w.visible and w.pid == window.pid
                                                   and w.hwnd != window.hwnd), None))
    s.key("e")
    s.wait_exit(process, "the launcher, after Einde in the context menu,")


CASES = {
    "readme_opens_in_the_associated_viewer": readme_opens_in_the_associated_viewer,
    "install_opens_the_chooser_centred_over_a_disabled_launcher": install_opens_the_chooser_centred_over_a_disabled_launcher,
    "desktop_button_leaves_the_marker_and_starts_the_suite": desktop_button_leaves_the_marker_and_starts_the_suite,
    "acrobat_and_companionlink_start_and_the_chooser_stays": acrobat_and_companionlink_start_and_the_chooser_stays,
    "context_menu_install_opens_the_chooser": context_menu_install_opens_the_chooser,
    "context_menu_readme_opens_the_viewer": context_menu_readme_opens_the_viewer,
    "context_menu_exit_ends_the_program": context_menu_exit_ends_the_program,
}

if __name__ == "__main__":
    sys.exit(run_cases(CASES))
