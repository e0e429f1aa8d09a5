#!/usr/bin/env python3
"""The launcher without a mouse, and as a screen reader sees it: Tab and Shift+Tab move a visible focus
among the three pictures, Space presses the focused one, the keys I, L and E do what the menu's items
do, and another process reads each picture's name, role, state and shortcut key through Active
Accessibility, early-bound and late-bound (IDispatch::Invoke).

Faces are checked by pixels against the pictures the program was built from; the focused picture
shows its hover face with a white-and-black frame just inside its edge.
"""
from __future__ import annotations

import subprocess
import sys

from harness import Session, run_cases
from launcher import BUTTONS, Screen, art, face_origin, mismatches, wait_for_faces
from single_instance import wait_for_focus
from workflow import associate_txt_with_notepad, start_from_demo_cd, wait_chooser, wait_viewer

FACE_WIDTH, FACE_HEIGHT = 165, 45
# The frame lies 2 (white) and 3 (black) pixels inside the face; inside it the face is untouched.
INSIDE_FRAME = (5, 5, FACE_WIDTH - 5, FACE_HEIGHT - 5)
NAMES = {"install": "Installeren", "readme": "Leesmij", "exit": "Einde"}
PICTURE_IDS = {"install": 1000, "readme": 1001, "exit": 1002}
SHORTCUTS = {"install": "I", "readme": "L", "exit": "E"}
ROLE_PUSHBUTTON = 0x2B
STATE_FOCUSED, STATE_HOTTRACKED, STATE_UNAVAILABLE = 0x4, 0x80, 0x1


def frame_wrong(screen: Screen, origin: tuple[int, int]) -> list[str]:
    """Points of the focus frame that the screen does not show: white 2 pixels inside the edge, black
    3 pixels inside, on every side."""
    wrong = []
    for inset, colour in ((2, (255, 255, 255)), (3, (0, 0, 0))):
        points = [(x, inset) for x in range(inset, FACE_WIDTH - inset, 20)]
        points += [(inset, y) for y in range(inset, FACE_HEIGHT - inset, 7)]
        points += [(FACE_WIDTH - 1 - inset, y) for y in range(inset, FACE_HEIGHT - inset, 7)]
        for x, y in points:
            seen = screen.rgb(origin[0] + x, origin[1] + y)
            if seen != colour:
                wrong.append(f"({x},{y}) shows {seen}, the frame is {colour}")
    return wrong


def wait_for_focus_on(s: Session, window, focused: str, face: str = "hover") -> None:
    """The focused picture shows its hover (or pressed) face inside the frame; the other two their
    normal faces."""
    wait_for_faces(s, window, {b: "normal" for b in BUTTONS if b != focused})

    def shown() -> bool:
        screen = Screen()
        origin = face_origin(s.window(window.hwnd) or window, focused)
        return not frame_wrong(screen, origin) and not mismatches(
            screen, origin, art(f"{focused}_{face}.bmp"), area=INSIDE_FRAME)
    try:
        s.wait_until(f"the focus on {focused}", shown, timeout=10)
    except AssertionError:
        screen = Screen()
        origin = face_origin(window, focused)
        picture = s.screenshot("focus")
        raise AssertionError(f"{focused} does not show the focus (see {picture.name}): "
                             f"{frame_wrong(screen, origin)[:3]} "
                             f"{mismatches(screen, origin, art(f'{focused}_{face}.bmp'), area=INSIDE_FRAME)[:3]}"
                             ) from None


def start(s: Session):
    process, window, cd = start_from_demo_cd(s)
    wait_for_focus(s, window)
    return process, window


def tab_cycles_the_focus_through_the_pictures(s: Session) -> None:
    process, window = start(s)
    # At rest nothing shows a focus: the pictures look as they always did.
    wait_for_faces(s, window, {b: "normal" for b in BUTTONS})
    for key, focused in (("Tab", "install"), ("Tab", "readme"), ("Tab", "exit"), ("Tab", "install"),
                         ("shift+Tab", "exit"), ("shift+Tab", "readme")):
        s.key(key)
        wait_for_focus_on(s, window, focused)
    s.screenshot("readme-focused")
    if process.poll() is not None:
        raise AssertionError("moving the focus ended the launcher")
    s.key("Escape")
    s.wait_exit(process, "the launcher, after Escape,")


def run_action(s: Session, how: str, button: str) -> None:
    """Starts the launcher, does one picture's action from the keyboard (Space on the focused picture,
    or its letter) and checks what follows: the chooser, the readme viewer, or the end."""
    if button == "readme":
        associate_txt_with_notepad(s)
    process, window = start(s)
    if how == "space":
        for _ in range(BUTTONS.index(button) + 1):
            s.key("Tab")
        wait_for_focus_on(s, window, button)
        subprocess.run(["xdotool", "keydown", "space"], check=True, timeout=30)
        try:
            wait_for_focus_on(s, window, button, "pressed")
            if button == "exit" and process.poll() is not None:
                raise AssertionError("Einde acted before Space was released")
        finally:
            subprocess.run(["xdotool", "keyup", "space"], check=True, timeout=30)
    else:
        s.key({"install": "i", "readme": "l", "exit": "e"}[button])
    if button == "install":
        wait_chooser(s)
        s.key("Escape")
        s.wait_exit(process, "the launcher, after Escape in the chooser,")
    elif button == "readme":
        viewer = wait_viewer(s)
        s.close_window(viewer.hwnd)
        if process.poll() is not None:
            raise AssertionError("the launcher ended after opening the readme")
        s.close_window(window.hwnd)
        s.wait_exit(process, "the launcher, after WM_CLOSE,")
    else:
        s.wait_exit(process, f"the launcher, after {how} on Einde,")


def late_bound(facts: dict[str, str]) -> tuple:
    """Name, role and shortcut as a late-bound client (IDispatch::Invoke) read them."""
    if "dispatch_error" in facts:
        return ("no IDispatch", facts["dispatch_error"])
    return (facts.get("invoke_name"), int(facts.get("invoke_role") or "-1"), facts.get("invoke_shortcut"))


def screen_reader_reads_the_pictures_from_another_process(s: Session) -> None:
    process, window = start(s)
    s.key("Tab")
    s.key("Tab")
    wait_for_focus_on(s, window, "readme")
    # (The pictures' window texts are resource ordinals, which the probe's window lines cannot carry:
    # the probe finds them by control id.)
    for button in BUTTONS:
        facts = s.accessible(window.hwnd, PICTURE_IDS[button])
        state = int(facts.get("state", "0"), 16)
        if (facts.get("name"), int(facts.get("role", "-1")), facts.get("action"), facts.get("shortcut")) != (
                NAMES[button], ROLE_PUSHBUTTON, "Drukken", SHORTCUTS[button]):
            raise AssertionError(f"{button} reads as {facts}")
        if late_bound(facts) != (NAMES[button], ROLE_PUSHBUTTON, SHORTCUTS[button]):
            raise AssertionError(f"{button} reads late-bound as {late_bound(facts)}: {facts}")
        if bool(state & STATE_FOCUSED) != (button == "readme") or state & STATE_UNAVAILABLE:
            raise AssertionError(f"{button} has the state {state:#x} with the focus on readme")
    # While the chooser is up the pictures are unavailable, and the chooser's buttons read as buttons.
    s.key("i")
    chooser = wait_chooser(s)
    install = s.accessible(window.hwnd, PICTURE_IDS["install"])
    if not int(install["state"], 16) & STATE_UNAVAILABLE:
        raise AssertionError(f"Installeren reads as {install} while the chooser is up")
    acrobat = s.accessible(chooser.hwnd, 1002)
    if (acrobat.get("name"), int(acrobat.get("role", "-1"))) != ("Adobe Acrobat Reader installeren", ROLE_PUSHBUTTON):
        raise AssertionError(f"the chooser's Acrobat button reads as {acrobat}")
    # Its caption has no mnemonic: no shortcut, either way it is read.
    if late_bound(acrobat) != ("Adobe Acrobat Reader installeren", ROLE_PUSHBUTTON, "") or acrobat.get("shortcut"):
        raise AssertionError(f"the chooser's Acrobat button reads late-bound as {late_bound(acrobat)}: {acrobat}")
    s.key("Escape")
    s.wait_exit(process, "the launcher, after Escape in the chooser,")


CASES = {
    "tab_cycles_the_focus_through_the_pictures": tab_cycles_the_focus_through_the_pictures,
    "screen_reader_reads_the_pictures_from_another_process": screen_reader_reads_the_pictures_from_another_process,
}
for _how in ("space", "letter"):
    for _button in BUTTONS:
        CASES[f"{_how}_on_{_button}_does_its_action"] = (
            lambda s, how=_how, button=_button: run_action(s, how, button))

if __name__ == "__main__":
    sys.exit(run_cases(CASES))
