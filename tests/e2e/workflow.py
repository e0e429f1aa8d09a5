#!/usr/bin/env python3
"""The launcher doing its job, as a person uses it: the read-me button shows readme.txt in the viewer
Windows associates with text files, the install button opens the component chooser, and the chooser's
buttons start the installers from the CD folder. Every way out ends the program.

Programs the launcher starts are the demo CD's stand-ins; each logs its name, arguments and folder to
STANDIN_LOG and closes by itself after STANDIN_CLOSE_AFTER_MS.
"""
from __future__ import annotations

import os
import struct
import subprocess
import sys
from pathlib import Path
from typing import Optional

from harness import Session, Window, run_cases, windows_path
from launcher import Screen, hover, open_context_menu, pointer, start_launcher
from single_instance import wait_for_focus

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
    hover(s, window, button)
    pointer("click", "1")


def wait_chooser(s: Session) -> Window:
    return s.wait_until("the chooser", lambda: next((w for w in s.windows(title=CHOOSER_TITLE) if w.visible), None))


def read_icon(path: Path, size: Optional[int] = None) -> tuple[int, int, list[list[Optional[tuple[int, int, int]]]]]:
    """An image of a 4-bit .ico (the first, or the one of that width) as rows of RGB, top row first;
    None where its mask is set."""
    data = path.read_bytes()
    entries = [struct.unpack_from("<BBxxxxxxII", data, 6 + 16 * i) for i in range(struct.unpack_from("<H", data, 4)[0])]
    chosen = [e for e in entries if size is None or (e[0] or 256) == size]
    if not chosen:
        raise AssertionError(f"{path} has no {size} x {size} image")
    offset = chosen[0][3]
    width, height2, _, bits = struct.unpack_from("<iiHH", data, offset + 4)
    height = height2 // 2
    assert bits == 4, f"{path}: {bits} bits per pixel"
    table = [tuple(data[offset + 40 + 4 * i + k] for k in (2, 1, 0)) for i in range(16)]
    xor_at = offset + 40 + 64
    xor_stride = ((width * 4 + 31) // 32) * 4
    and_at = xor_at + xor_stride * height
    and_stride = ((width + 31) // 32) * 4
    rows = []
    for y in range(height):
        row_x, row_a = xor_at + (height - 1 - y) * xor_stride, and_at + (height - 1 - y) * and_stride
        row = []
        for x in range(width):
            transparent = data[row_a + x // 8] >> (7 - x % 8) & 1
            index = data[row_x + x // 2] >> (4 if x % 2 == 0 else 0) & 0xF
            row.append(None if transparent else table[index])
        rows.append(row)
    return width, height, rows


def icon_shown(screen: Screen, area: tuple[int, int, int, int], icon: Path, size: Optional[int] = None) -> bool:
    """Whether the icon's opaque pixels (of its first image, or of the one of that size) show, all of
    them, at some place inside the area."""
    width, height, rows = read_icon(icon, size)
    opaque = [(x, y, rgb) for y, row in enumerate(rows) for x, rgb in enumerate(row) if rgb is not None]
    left, top, right, bottom = area
    return any(all(screen.rgb(ox + x, oy + y) == rgb for x, y, rgb in opaque)
               for oy in range(top, bottom - height + 1) for ox in range(left, right - width + 1))


def text_painted(screen: Screen, rect: tuple[int, int, int, int]) -> bool:
    """An area of text on a plain ground: one colour, not black, covers most of it, and another shows."""
    left, top, right, bottom = rect
    counts: dict[tuple[int, int, int], int] = {}
    for y in range(top, bottom):
        for x in range(left, right):
            rgb = screen.rgb(x, y)
            counts[rgb] = counts.get(rgb, 0) + 1
    ground, ground_count = max(counts.items(), key=lambda item: item[1])
    return ground != (0, 0, 0) and 2 * ground_count > sum(counts.values()) and len(counts) >= 2


def caption_painted(screen: Screen, window: Window) -> bool:
    """The caption Wine draws in the window's top strip (its title on a bar), where the screen would
    show the window behind, or black, had the window not painted."""
    left, top, right, _ = window.rect
    return text_painted(screen, (left + 3, top + 3, right - 24, top + 17))


def assert_chooser_painted_in_place(s: Session, chooser: Window) -> None:
    """The chooser shows, where it stands, its caption and the icon of its first button."""
    button = s.children(chooser.hwnd)[CHOOSER_BUTTONS["desktop"]]
    icon = Path(os.environ["ART_DIR"]) / "desktop.ico"

    def painted() -> bool:
        screen = Screen()
        return caption_painted(screen, chooser) and icon_shown(screen, button.rect, icon)
    try:
        s.wait_until("the chooser painted in place", painted, timeout=10)
    except AssertionError:
        picture = s.screenshot("chooser-not-painted")
        raise AssertionError(f"the chooser at {chooser.rect} does not show its caption and the icon of "
                             f"Marlo Desktop Installeren at {button.rect} (see {picture.name})") from None


def move_launcher(s: Session, window: Window, left: int, top: int) -> Window:
    """Moves the launcher's window to a new place, as a person dragging it would, and returns it there."""
    subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{window.title}$", "windowmove", str(left), str(top)],
                   check=True, timeout=30)
    return s.wait_until("the launcher moved", lambda: next(
        (w for w in [s.window(window.hwnd)] if w is not None and w.rect[:2] == (left, top)), None))


def click_chooser_button(s: Session, chooser: Window, name: str) -> None:
    button = s.children(chooser.hwnd)[CHOOSER_BUTTONS[name]]
    left, top, right, bottom = button.rect
    click((left + right) // 2, (top + bottom) // 2)


def install_the_suite(s: Session, process, window: Window) -> None:
    """Installeren, then Marlo Desktop Installeren in the chooser: the chooser closes, the launcher ends."""
    click_face(s, window, "install")
    chooser = wait_chooser(s)
    click_chooser_button(s, chooser, "desktop")
    s.wait_exit(process, "the launcher, after Marlo Desktop Installeren,")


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
    # Off the screen's centre first, so that a chooser centred on the screen, not on the launcher,
    # shows as a fault.
    window = move_launcher(s, window, window.rect[0] - 150, window.rect[1] - 80)
    click_face(s, window, "install")
    chooser = wait_chooser(s)
    window = s.window(window.hwnd) or window
    assert_centred("the chooser", chooser.rect, window.rect)
    if launcher_enabled(s, window):
        raise AssertionError("the launcher is enabled while the chooser is up")
    buttons = s.children(chooser.hwnd)
    hidden = [id for id in (1006, 1007) if buttons[id].visible]
    if hidden:
        raise AssertionError(f"buttons {hidden} are shown")
    assert_chooser_painted_in_place(s, chooser)
    s.screenshot("chooser")
    s.key("Escape")
    s.wait_exit(process, "the launcher, after Escape in the chooser,")
    if started_programs(s):
        raise AssertionError(f"Escape started {started_programs(s)}")


def desktop_button_leaves_the_marker_and_starts_the_suite(s: Session) -> None:
    marker().write_bytes(b"left over from an earlier run")
    process, window, cd = start_from_demo_cd(s)
    install_the_suite(s, process, window)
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
    wait_for_focus(s, window)
    s.key("shift+F10")
    s.key("i")
    wait_chooser(s)
    s.key("Escape")
    s.wait_exit(process, "the launcher, after Escape in the chooser,")


def context_menu_readme_opens_the_viewer(s: Session) -> None:
    associate_txt_with_notepad(s)
    process, window, cd = start_from_demo_cd(s)
    wait_for_focus(s, window)
    s.key("shift+F10")
    s.key("l")
    shown = wait_viewer(s)
    s.close_window(shown.hwnd)
    # Where the keyboard focus goes once the viewer has closed is the window manager's choice.
    click_face(s, window, "exit")
    s.wait_exit(process, "the launcher, after Einde,")


def context_menu_exit_ends_the_program(s: Session) -> None:
    process, window, cd = start_from_demo_cd(s)
    pointer("mousemove", str(window.rect[0] + 60), str(window.rect[1] + 60))
    open_context_menu(s, window)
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
