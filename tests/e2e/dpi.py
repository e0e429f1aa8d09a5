#!/usr/bin/env python3
"""The launcher at a display scale: the session's Wine started again with LogPixels at 96, 120, 144, 168,
192 or 240 pixels per inch (100, 125, 150, 175, 200 and 250 %), on a display as large as such displays
are.

At each density: the window is round(440 x scale) pixels square; the background and the faces stand at
their scaled places and show the art's own pictures at that scale (exactly where the art has a native
set, 1x and 2x; within a stated tolerance where the 2x set is drawn down or up); a pointer just inside each
picture's corner shows its hover face and one just outside does not; the chooser's buttons and icons
grow with the scale and the chooser stays inside the launcher; the restart prompt appears, painted.

The probe that reads the places is itself DPI-aware: it sees the windows' real pixels.
"""
from __future__ import annotations

import os
import subprocess
import sys
import time
from pathlib import Path

from harness import POLL_INTERVAL_S, Session, Window, run_cases
from launcher import FACE_LEFT, FACE_SIZE, FACE_TOPS, Screen, mismatches, pointer, read_bmp, start_launcher, wait_in_place
from sequence import MESSAGE_TEXT_ID, TIMER_INSTALLER, WM_TIMER, wait_prompt, wait_prompt_painted
from workflow import CHOOSER_BUTTONS, CHOOSER_TITLE, DEMO_FILES, STANDIN_CLOSE_AFTER_MS, icon_shown, wait_chooser

SOURCE_ROOT = Path(__file__).resolve().parents[2]
BASE_SIZE = 440
DEFAULT_DPI = 96
# The densities tested: the native sets (96, 192), three that the 2x set is drawn down to (125, 150 and
# 175 %) and one it is drawn up to (250 %).
DENSITIES = (96, 120, 144, 168, 192, 240)
# A face or background drawn from the 2x set with GDI's halftone filter against the art drawn natively
# at that scale: the mean difference per colour channel over the whole picture (0-255). Measured under
# Wine 10 and Wine 8 alike: 1.6-2.2 for the background; for the faces 5.4-8.7 at 125 and 150 %,
# 7.1-11.3 at 175 %, 4.0-6.2 at 250 %; the wrong face (normal for hover) differs by 46 or more.
DRAWN_TOLERANCE = 15.0
# How long a pointer rests on a spot before it moves a pixel and back (a move that reaches the window
# before it takes input is lost).
HOVER_NUDGE_S = 3.0
ICON_SIZES_IN_FILES = (32, 48, 64)


def scaled(length: int, dpi: int) -> int:
    """A length at 96 pixels per inch at the density, rounded as the program rounds (halves up)."""
    return (length * dpi * 2 + DEFAULT_DPI) // (DEFAULT_DPI * 2)


def set_density(dpi: int) -> None:
    """Starts the session's Wine again at the density; this test's commands then go to its display."""
    out = subprocess.run([os.environ["WINE_SESSION_SCRIPT"], "dpi", os.environ["WINE_SESSION_STATE"], str(dpi)],
                         capture_output=True, text=True, timeout=300)
    if out.returncode != 0:
        raise AssertionError(f"the session did not start again at {dpi} pixels per inch: {out.stderr.strip()}")
    os.environ["DISPLAY"] = out.stdout.strip().splitlines()[-1]


class Pictures:
    """The art's background and faces as the launcher should show them at a density: the art folder's
    own files at 96 and 192, res/artgen.py's rendering at the scale otherwise."""

    def __init__(self, s: Session, dpi: int):
        art = Path(os.environ["ART_DIR"])
        self.exact = dpi in (96, 192)
        if dpi == 96:
            self.folder = art
        elif dpi == 192:
            self.folder = art / "2x"
        else:
            sys.path.insert(0, str(SOURCE_ROOT / "res"))
            import artgen  # noqa: E402 - the art's own generator, found beside the art
            self.folder = s.work / f"art-{dpi}"
            self.folder.mkdir(parents=True, exist_ok=True)
            for name, data in artgen.render_pictures(dpi / DEFAULT_DPI).items():
                (self.folder / name).write_bytes(data)
        self._rows: dict[str, list] = {}

    def rows(self, name: str):
        if name not in self._rows:
            self._rows[name] = read_bmp(self.folder / name)[2]
        return self._rows[name]

    def difference(self, screen: Screen, origin: tuple[int, int], name: str, area=None) -> float:
        """The mean difference per colour channel between the screen at origin and the picture (or an
        area of it)."""
        rows = self.rows(name)
        left, top, right, bottom = area or (0, 0, len(rows[0]), len(rows))
        total = count = 0
        for y in range(top, bottom):
            for x in range(left, right):
                seen, wanted = screen.rgb(origin[0] + x, origin[1] + y), rows[y][x]
                total += abs(seen[0] - wanted[0]) + abs(seen[1] - wanted[1]) + abs(seen[2] - wanted[2])
                count += 3
        return total / count

    def shows(self, screen: Screen, origin: tuple[int, int], name: str, area=None) -> tuple[bool, str]:
        """Whether the screen shows the picture there, and what it shows otherwise."""
        if self.exact:
            wrong = mismatches(screen, origin, self.folder / name, area)
            return not wrong, f"{len(wrong)} sampled points differ, e.g. {wrong[:2]}"
        mean = self.difference(screen, origin, name, area)
        return mean <= DRAWN_TOLERANCE, f"mean difference {mean:.1f} per channel (allowed {DRAWN_TOLERANCE})"


class Launcher:
    """The launcher's window at a density, with the places of its pictures."""

    def __init__(self, s: Session, window: Window, dpi: int, pictures: Pictures):
        self.s, self.window, self.dpi, self.pictures = s, window, dpi, pictures

    def face_rect(self, button: str) -> tuple[int, int, int, int]:
        left = self.window.rect[0] + scaled(FACE_LEFT, self.dpi)
        top = self.window.rect[1] + scaled(FACE_TOPS[button], self.dpi)
        return left, top, left + scaled(FACE_SIZE[0], self.dpi), top + scaled(FACE_SIZE[1], self.dpi)

    def face_shown(self, screen: Screen, button: str, face: str) -> tuple[bool, str]:
        return self.pictures.shows(screen, self.face_rect(button)[:2], f"{button}_{face}.bmp")

    def wait_faces(self, faces: dict[str, str], what: str) -> None:
        def shown() -> bool:
            screen = Screen()
            return all(self.face_shown(screen, b, f)[0] for b, f in faces.items())
        try:
            self.s.wait_until(what, shown, timeout=15)
        except AssertionError:
            screen = Screen()
            details = {b: self.face_shown(screen, b, f)[1] for b, f in faces.items()}
            picture = self.s.screenshot(f"faces-{self.dpi}")
            raise AssertionError(f"at {self.dpi} dpi {what}: not shown (see {picture.name}): {details}") from None

    def pointer_at(self, x: int, y: int, faces: dict[str, str], what: str) -> None:
        """Puts the pointer at (x, y), and a pixel to the right and back every few seconds, until the faces
    show (so (x + 1, y) must lie where (x, y) does: inside the same picture or outside all)."""
        deadline = time.monotonic() + 20
        moves = 0
        while True:
            if moves:
                pointer("mousemove", str(x + 1), str(y))
            pointer("mousemove", str(x), str(y))
            moves += 1
            rest_until = min(deadline, time.monotonic() + HOVER_NUDGE_S)
            while time.monotonic() < rest_until:
                screen = Screen()
                if all(self.face_shown(screen, b, f)[0] for b, f in faces.items()):
                    return
                time.sleep(POLL_INTERVAL_S)
            if time.monotonic() >= deadline:
                self.wait_faces(faces, f"{what} (the pointer at {x},{y}, moved {moves} times)")
                return


def check_launcher(s: Session, dpi: int, pictures: Pictures):
    size = scaled(BASE_SIZE, dpi)
    demo_cd = Path(os.environ["DEMO_CD"])
    process, window = start_launcher(s, files={name: demo_cd / name for name in DEMO_FILES},
                                     env={"STANDIN_CLOSE_AFTER_MS": str(STANDIN_CLOSE_AFTER_MS)}, size=None)
    if window.size != (size, size):
        raise AssertionError(f"at {dpi} dpi the launcher is {window.size[0]} x {window.size[1]}, expected "
                             f"{size} x {size}")
    launcher = Launcher(s, window, dpi, pictures)
    launcher.wait_faces({"install": "normal", "readme": "normal", "exit": "normal"}, "the normal faces in place")

    # The background beside the pictures.
    beside = (0, 0, scaled(FACE_LEFT, dpi), size)
    ok, detail = pictures.shows(Screen(), window.rect[:2], "background.bmp", beside)
    if not ok:
        picture = s.screenshot(f"background-{dpi}")
        raise AssertionError(f"at {dpi} dpi the background beside the pictures is not the art's "
                             f"(see {picture.name}): {detail}")
    s.screenshot(f"{dpi}")

    # Just inside each picture's top-left corner: its hover face; just outside, left of it: none.
    for button in FACE_TOPS:
        left, top, _, _ = launcher.face_rect(button)
        launcher.pointer_at(left + 1, top + 1, {button: "hover"}, f"the hover face of {button} with the pointer "
                            f"just inside its corner")
        launcher.pointer_at(left - 2, top + 1, {button: "normal"}, f"the normal face of {button} with the "
                            f"pointer just outside it")
    return process, launcher


def check_chooser(s: Session, launcher: Launcher) -> Window:
    dpi = launcher.dpi
    left, top, right, bottom = launcher.face_rect("install")
    launcher.pointer_at((left + right) // 2, (top + bottom) // 2, {"install": "hover"}, "the install picture hovered")
    pointer("click", "1")
    wait_chooser(s)
    chooser = wait_in_place(s, "the chooser", lambda: next(
        (w for w in s.windows(title=CHOOSER_TITLE) if w.visible), None))
    outer = s.window(launcher.window.hwnd).rect
    inside = (chooser.rect[0] >= outer[0] and chooser.rect[1] >= outer[1] and chooser.rect[2] <= outer[2]
              and chooser.rect[3] <= outer[3])
    if not inside:
        raise AssertionError(f"at {dpi} dpi the chooser {chooser.rect} does not lie inside the launcher {outer}")
    # Its size in proportion to the launcher's, which is exactly round(440 x scale): its layout is in
    # units of its font, so the font's steps between densities allow some play (measured: 0.75-0.94 of
    # the launcher's width, 0.53-0.60 of its height, under both Wines at every density tested).
    width, height = chooser.size
    side = scaled(BASE_SIZE, dpi)
    if not (0.7 * side <= width <= side and 0.5 * side <= height <= side):
        raise AssertionError(f"at {dpi} dpi the chooser is {width} x {height}: not in proportion to the "
                             f"launcher's {side} x {side}")

    icon_size = scaled(32, dpi)
    children = s.children(chooser.hwnd)
    for name, control_id in CHOOSER_BUTTONS.items():
        if control_id not in children:
            raise AssertionError(f"at {dpi} dpi the chooser has no button {name}")
        l, t, r, b = children[control_id].rect
        if r - l < icon_size or b - t < icon_size:
            raise AssertionError(f"at {dpi} dpi the button {name} ({r - l} x {b - t}) is smaller than its "
                                 f"{icon_size}-pixel icon")
    # The first button's icon: its own image of that size where the file has one, drawn as it is; at
    # other sizes at least not the 32-pixel image unscaled.
    icon_file = Path(os.environ["ART_DIR"]) / "desktop.ico"
    box = children[CHOOSER_BUTTONS["desktop"]].rect
    if icon_size in ICON_SIZES_IN_FILES:
        try:
            s.wait_until(f"the {icon_size}-pixel icon", lambda: icon_shown(Screen(), box, icon_file, icon_size),
                         timeout=10)
        except AssertionError:
            picture = s.screenshot(f"chooser-{dpi}")
            raise AssertionError(f"at {dpi} dpi the desktop button {box} does not show the icon's "
                                 f"{icon_size}-pixel image (see {picture.name})") from None
    elif icon_shown(Screen(), box, icon_file, 32):
        raise AssertionError(f"at {dpi} dpi the desktop button shows the 32-pixel icon, not one of {icon_size}")
    s.screenshot(f"chooser-{dpi}")
    return chooser


def check_prompt(s: Session, chooser: Window, dpi: int) -> None:
    s.post(chooser.hwnd, WM_TIMER, TIMER_INSTALLER)
    prompt = wait_prompt(s)
    children = s.children(prompt.hwnd)
    if MESSAGE_TEXT_ID not in children:
        raise AssertionError(f"at {dpi} dpi the restart prompt has no text: {list(children.values())}")
    wait_prompt_painted(s, prompt, children[MESSAGE_TEXT_ID].rect, f"prompt-{dpi}")
    s.key("Escape")
    s.wait_until("the prompt gone", lambda: not [w for w in s.windows(title=prompt.title) if w.visible])


def at_density(dpi: int):
    def case(s: Session) -> None:
        set_density(dpi)
        try:
            pictures = Pictures(s, dpi)
            process, launcher = check_launcher(s, dpi, pictures)
            chooser = check_chooser(s, launcher)
            check_prompt(s, chooser, dpi)
            s.close_window(chooser.hwnd)
            s.wait_exit(process, "the launcher, after its chooser was closed,")
        except Exception:
            s.screenshot(f"failure-at-{dpi}")
            raise
        finally:
            if dpi != DEFAULT_DPI:
                set_density(DEFAULT_DPI)
    return case


if __name__ == "__main__":
    sys.exit(run_cases({f"launcher_at_{dpi}_dpi": at_density(dpi) for dpi in DENSITIES}))
