#!/usr/bin/env python3
"""The launcher window as a person sees it: its background and button faces on the screen, the faces
following the pointer, and the exit button ending the program.

What the screen shows is compared with the pictures the program was built from (ART_DIR): the window
draws the 440 x 440 background unscaled, and each button shows one of its 165 x 45 faces.
"""
from __future__ import annotations

import os
import struct
import subprocess
import time
import sys
from pathlib import Path

from harness import POLL_INTERVAL_S, WINDOW_TIMEOUT_S, Session, Window, grab_screen, run_cases, windows_path

FACE_LEFT = 266
FACE_TOPS = {"install": 60, "readme": 198, "exit": 336}
FACE_SIZE = (165, 45)
SAMPLE_STEP = 3


def art(name: str) -> Path:
    return Path(os.environ["ART_DIR"]) / name


def read_bmp(path: Path) -> tuple[int, int, list[list[tuple[int, int, int]]]]:
    """An uncompressed 8-bit BMP as rows of RGB, top row first."""
    data = path.read_bytes()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    assert bits == 8, f"{path}: {bits} bits per pixel"
    table = [tuple(data[54 + 4 * i + k] for k in (2, 1, 0)) for i in range(256)]
    stride = (width + 3) & ~3
    rows = []
    for y in range(height):
        start = offset + (height - 1 - y) * stride
        rows.append([table[b] for b in data[start : start + width]])
    return width, height, rows


class Screen:
    """One capture of the whole X screen."""

    def __init__(self) -> None:
        ppm = grab_screen("ppm")
        header, self.pixels = self._split_ppm(ppm)
        self.width, self.height = header

    @staticmethod
    def _split_ppm(ppm: bytes) -> tuple[tuple[int, int], bytes]:
        fields: list[bytes] = []
        pos = 0
        while len(fields) < 4:
            while ppm[pos : pos + 1].isspace():
                pos += 1
            if ppm[pos : pos + 1] == b"#":  # a comment runs to the end of its line
                pos = ppm.index(b"\n", pos)
                continue
            end = pos
            while not ppm[end : end + 1].isspace():
                end += 1
            fields.append(ppm[pos:end])
            pos = end
        return (int(fields[1]), int(fields[2])), ppm[pos + 1 :]

    def rgb(self, x: int, y: int) -> tuple[int, int, int]:
        i = 3 * (y * self.width + x)
        return self.pixels[i], self.pixels[i + 1], self.pixels[i + 2]


def mismatches(screen: Screen, origin: tuple[int, int], picture: Path, area=None) -> list[str]:
    """Sampled points of the picture (or of an area of it) that the screen shows differently."""
    width, height, rows = read_bmp(picture)
    left, top, right, bottom = area or (0, 0, width, height)
    wrong = []
    for y in range(top, bottom, SAMPLE_STEP):
        for x in range(left, right, SAMPLE_STEP):
            seen = screen.rgb(origin[0] + x, origin[1] + y)
            if seen != rows[y][x]:
                wrong.append(f"({x},{y}) shows {seen}, picture has {rows[y][x]}")
    return wrong


def start_launcher(s: Session, files: dict[str, Path] | None = None, env: dict[str, str] | None = None,
                   exe: Path | None = None, size: tuple[int, int] | None = (440, 440), cwd: Path | None = None):
    # Out of the way of the window, so no button starts under the pointer.
    pointer("mousemove", "0", "0")
    cd = s.make_cd({"Setup.exe": exe or Path(os.environ["SETUP_EXE"]), **(files or {})})
    process = s.start(cd, "Setup.exe", env=env, cwd=cwd)

    # The window exists (with its property) before it is sized, placed and shown: wait until it is
    # visible at its final size (any size when none is given), stays where it is, and stands where the
    # X server shows it.
    def find():
        return next((w for w in s.windows(prop="Setup") if w.visible and (size is None or w.size == size)), None)

    try:
        window = wait_in_place(s, "the launcher window", find)
    except AssertionError:
        seen = [(w.rect, w.visible) for w in s.windows(prop="Setup")]
        raise AssertionError(f"the launcher window never stood still where the screen shows it: Wine says "
                             f"{seen}, the screen {x_places('Setup')}") from None
    return process, window


def wait_in_place(s: Session, what: str, find) -> Window:
    """Waits until the window find() returns is visible, stays where it is, and stands where the X server
    shows it. Under load Wine now and then keeps a place for a window that the screen does not show
    (seen: Wine at 0,0, the screen centred, for the launcher and for the restart prompt): every look at
    the screen and every pointer position would then miss the window."""
    nudged: list[bool] = []

    def placed():
        first = find()
        if first is None:
            return None
        for _ in range(2):
            time.sleep(0.2)
            again = s.window(first.hwnd)
            if again is None or again.rect != first.rect:
                return None
        shown = x_places(again.title)
        if shown and again.rect[:2] not in shown:
            if not nudged:
                # A move to where the window already stands makes the window manager tell Wine the
                # window's real place again.
                nudged.append(True)
                subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{again.title}$",
                                "windowmove", "%1", str(shown[0][0]), str(shown[0][1])], timeout=30)
            return None
        return again

    return s.wait_until(f"{what}, shown in its place", placed)


def x_places(title: str) -> list[tuple[int, int]]:
    """Where the X server shows the visible windows of this title (their top left corners)."""
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$", "getwindowgeometry", "%@"],
                         capture_output=True, text=True, timeout=30).stdout
    places = []
    for line in out.splitlines():
        if "Position:" in line:
            x, y = line.split("Position:")[1].split("(")[0].strip().split(",")
            places.append((int(x), int(y)))
    return places


def pointer(*args: str) -> None:
    subprocess.run(["xdotool", *args], check=True, timeout=30)


def face_origin(window, button: str) -> tuple[int, int]:
    return window.rect[0] + FACE_LEFT, window.rect[1] + FACE_TOPS[button]


def faces_shown(s: Session, window, faces: dict[str, str]) -> bool:
    # Where the window is now: the faces are read relative to its current place.
    now = s.window(window.hwnd) or window
    screen = Screen()
    return all(not mismatches(screen, face_origin(now, b), art(f"{b}_{f}.bmp")) for b, f in faces.items())


def wait_for_faces(s: Session, window, faces: dict[str, str], timeout: float = WINDOW_TIMEOUT_S) -> None:
    """Waits until every named button shows the named face (e.g. {"exit": "hover"})."""
    try:
        s.wait_until(f"the faces {faces}", lambda: faces_shown(s, window, faces), timeout=timeout)
    except AssertionError:
        now = s.window(window.hwnd) or window
        screen = Screen()
        details = {b: mismatches(screen, face_origin(now, b), art(f"{b}_{f}.bmp"))[:3] for b, f in faces.items()}
        picture = s.screenshot("faces")
        raise AssertionError(f"the buttons do not show {faces} (see {picture.name}; window at {now.rect}, "
                             f"first seen at {window.rect}): {details}") from None


def shows_background_and_faces(s: Session) -> None:
    process, window = start_launcher(s)
    wait_for_faces(s, window, {"install": "normal", "readme": "normal", "exit": "normal"})
    assert_centred_in_work_area(s, window)
    # The background shows wherever no button stands: here the left part, beside the buttons.
    def background_wrong() -> list[str]:
        return mismatches(Screen(), window.rect[:2], art("background.bmp"), area=(0, 0, FACE_LEFT, 440))
    try:
        s.wait_until("the background", lambda: not background_wrong(), timeout=10)
    except AssertionError:
        wrong = background_wrong()
        raise AssertionError(f"{len(wrong)} sampled background points differ, e.g. {wrong[:3]}") from None
    s.screenshot("")
    s.key("Escape")
    s.wait_exit(process, "the launcher, after Escape,")


# How long the pointer rests before it moves again while a button has not taken its hover face.
HOVER_NUDGE_S = 3.0


def hover(s: Session, window, button: str, faces: dict[str, str] | None = None) -> None:
    """Puts the pointer on a button and waits until it shows its hover face (and the other buttons the
    faces given). A pointer move that reaches the window before it takes input is lost, so while the
    face has not come the pointer moves again every few seconds, a pixel aside (a move on a hovered
    button changes nothing). Only the condition's deadline ends the wait: not a count of short tries,
    each of which could end after a single look under load, and not a look that failed (a probe or a
    screen capture that did not answer), which is tried again and reported if the face never comes."""
    wanted = {button: "hover", **(faces or {})}
    deadline = time.monotonic() + WINDOW_TIMEOUT_S
    moves = 0
    next_move = time.monotonic()
    failed_look = ""
    while True:
        if time.monotonic() >= next_move:
            now = s.window(window.hwnd)
            if now is None:
                raise AssertionError(f"the launcher window {window.hwnd:#x} is gone")
            x, y = face_origin(now, button)
            pointer("mousemove", str(x + 80 + moves % 2), str(y + 20))
            moves += 1
            next_move = time.monotonic() + HOVER_NUDGE_S
        try:
            if faces_shown(s, window, wanted):
                return
        except (AssertionError, subprocess.SubprocessError) as failure:
            failed_look = f"; a look failed: {failure}"
        if time.monotonic() > deadline:
            break
        time.sleep(POLL_INTERVAL_S)
    try:
        wait_for_faces(s, window, wanted, timeout=0)
    except AssertionError as failure:
        raise AssertionError(f"{failure}; the pointer moved {moves} times{failed_look}; launcher windows: "
                             f"{s.windows(prop='Setup')}") from None


def open_context_menu(s: Session, window) -> None:
    """A right click on the launcher's background, again if the menu has not come (a click that reaches
    the window before it takes input is lost)."""
    def menu():
        return next((w for w in s.windows() if w.visible and w.pid == window.pid and w.hwnd != window.hwnd), None)
    for attempt in range(3):
        pointer("click", "3")
        try:
            s.wait_until("the context menu", menu, timeout=5)
            return
        except AssertionError:
            if attempt == 2:
                raise


def assert_centred_in_work_area(s: Session, window) -> None:
    left, top, right, bottom = s.work_area(window.hwnd)
    wl, wt, wr, wb = window.rect
    if abs((wl + wr) - (left + right)) > 2 or abs((wt + wb) - (top + bottom)) > 2:
        raise AssertionError(f"the launcher at {window.rect} is not centred in the work area {(left, top, right, bottom)}")


BUTTONS = ("install", "readme", "exit")


def every_face_of_every_button(s: Session) -> None:
    """Each button shows its own hover and pressed faces while the other two show their normal ones,
    and a press dragged off shows the normal face again."""
    process, window = start_launcher(s)
    for button in BUTTONS:
        others = {b: "normal" for b in BUTTONS if b != button}
        hover(s, window, button, others)
        pointer("mousedown", "1")
        wait_for_faces(s, window, {button: "pressed", **others})
        pointer("mousemove", str(window.rect[0] + 40), str(window.rect[1] + 40))
        wait_for_faces(s, window, {button: "normal", **others})
        pointer("mouseup", "1")
    if process.poll() is not None:
        raise AssertionError("a press dragged off a button ended the launcher")
    s.key("Escape")
    s.wait_exit(process, "the launcher, after Escape,")


def entering_a_button_resets_each_other(s: Session) -> None:
    """A button left with its hover face (its capture taken by the context menu) shows its normal face
    again when the pointer enters any other button: the siblings of every button are the other two."""
    process, window = start_launcher(s)
    for first in BUTTONS:
        for second in BUTTONS:
            if first == second:
                continue
            hover(s, window, first)
            # The context menu takes the capture: the button keeps its hover face meanwhile.
            open_context_menu(s, window)
            s.key("Escape")
            s.wait_until("the context menu closed", lambda: not any(
                w.visible and w.pid == window.pid and w.hwnd != window.hwnd for w in s.windows()))
            wait_for_faces(s, window, {first: "hover"})
            third = next(b for b in BUTTONS if b not in (first, second))
            hover(s, window, second, {first: "normal", third: "normal"})
            # Leave the button, so the next round starts from rest.
            pointer("mousemove", str(window.rect[0] + 40), str(window.rect[1] + 40))
            wait_for_faces(s, window, {second: "normal"})
    s.key("Escape")
    s.wait_exit(process, "the launcher, after Escape,")


def unreadable_background_keeps_the_template_size(s: Session) -> None:
    """A Setup.exe whose background picture cannot be read still shows a usable window: the size the
    dialog template gives, centred, with the buttons at their place from its right edge (the exit
    button, 336 pixels down, lies below the template's height; Esc still closes it)."""
    import pefile  # Debian's python3-pefile

    broken = s.work / "Setup-broken-background.exe"
    data = bytearray(Path(os.environ["SETUP_EXE"]).read_bytes())
    pe = pefile.PE(data=bytes(data))
    bitmaps = next(e for e in pe.DIRECTORY_ENTRY_RESOURCE.entries if e.id == 2)  # RT_BITMAP
    background = next(e for e in bitmaps.directory.entries if e.id == 140)
    entry = background.directory.entries[0].data.struct
    offset = pe.get_offset_from_rva(entry.OffsetToData)
    data[offset : offset + 4] = b"\xff\xff\xff\xff"  # no header size that any reader accepts
    broken.write_bytes(bytes(data))

    process, window = start_launcher(s, exe=broken, size=None)
    width, height = window.size
    if width < 200 or height < 100 or window.size == (440, 440):
        raise AssertionError(f"the launcher is {window.size} with an unreadable background")
    assert_centred_in_work_area(s, window)
    install = (window.rect[0] + width - 174, window.rect[1] + FACE_TOPS["install"])
    wrong = mismatches(Screen(), install, art("install_normal.bmp"))
    if wrong:
        raise AssertionError(f"the install button is not at {install}: {wrong[:3]}")
    s.key("Escape")
    s.wait_exit(process, "the launcher, after Escape,")


def faces_follow_the_pointer_and_exit_quits(s: Session) -> None:
    process, window = start_launcher(s)
    exit_x, exit_y = face_origin(window, "exit")
    wait_for_faces(s, window, {"exit": "normal"})

    hover(s, window, "exit", {"readme": "normal"})
    pointer("mousedown", "1")
    wait_for_faces(s, window, {"exit": "pressed"})
    # Released on the button: the exit action posts the quit message and the program ends.
    pointer("mouseup", "1")
    s.wait_exit(process, "the launcher, after a click on Einde,")


def moving_between_buttons_resets_the_other(s: Session) -> None:
    process, window = start_launcher(s)
    exit_x, exit_y = face_origin(window, "exit")
    readme_x, readme_y = face_origin(window, "readme")
    hover(s, window, "exit")
    # The first move onto the other button leaves the first one (it holds the capture); the next enters.
    pointer("mousemove", str(readme_x + 80), str(readme_y + 20))
    hover(s, window, "readme", {"exit": "normal"})
    # A press dragged off the button and released elsewhere does nothing.
    pointer("mousedown", "1")
    wait_for_faces(s, window, {"readme": "pressed"})
    pointer("mousemove", str(window.rect[0] + 40), str(window.rect[1] + 40))
    wait_for_faces(s, window, {"readme": "normal"})
    pointer("mouseup", "1")
    s.screenshot("")
    if process.poll() is not None:
        raise AssertionError("the launcher ended after a press dragged off its button")
    s.key("Escape")
    s.wait_exit(process, "the launcher, after Escape,")


def planted_sound_library_is_never_loaded(s: Session) -> None:
    # A winmm.dll on the disc beside Setup.exe, which is also the current folder, preferred over
    # Wine's own by the override: the hover sound must still come from the system folder's.
    marker = s.work / "planted-winmm-loaded"
    overrides = ";".join(filter(None, [os.environ.get("WINEDLLOVERRIDES", ""), "winmm=n,b"]))
    process, window = start_launcher(
        s,
        files={"winmm.dll": Path(os.environ["PLANTED_WINMM"])},
        env={"WINEDLLOVERRIDES": overrides, "PLANTED_WINMM_MARKER": windows_path(marker)},
    )
    hover(s, window, "exit")
    # The sound plays on the same thread before the next key is handled: once Esc has ended the
    # program, the library has been loaded for it.
    s.key("Escape")
    s.wait_exit(process, "the launcher, after Escape,")
    if marker.exists():
        raise AssertionError("the launcher loaded the winmm.dll planted on the disc")


CASES = {
    "planted_sound_library_is_never_loaded": planted_sound_library_is_never_loaded,
    "shows_background_and_faces": shows_background_and_faces,
    "faces_follow_the_pointer_and_exit_quits": faces_follow_the_pointer_and_exit_quits,
    "moving_between_buttons_resets_the_other": moving_between_buttons_resets_the_other,
    "every_face_of_every_button": every_face_of_every_button,
    "entering_a_button_resets_each_other": entering_a_button_resets_each_other,
    "unreadable_background_keeps_the_template_size": unreadable_background_keeps_the_template_size,
}

if __name__ == "__main__":
    sys.exit(run_cases(CASES))
