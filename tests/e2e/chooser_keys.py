#!/usr/bin/env python3
"""The chooser from the keyboard, as a keyboard or screen-reader user works it: the chooser opens with
the focus on its first button, Tab moves it among the visible buttons, the focused button is the
default one (a black frame round it) and Enter presses it as a click would; Esc closes the chooser and
the program.

Also: a hover look that the pointer left behind ends, when the chooser opened under the pointer.
"""
from __future__ import annotations

import sys
import time

from harness import Session, Window, run_cases
from keyboard import start
from launcher import Screen, pointer
from workflow import CHOOSER_BUTTONS, marker, started_programs, wait_chooser, wait_started

# The visible buttons in their tab order.
TAB_ORDER = ("desktop", "acrobat", "exit", "companionlink")
PROGRAMS = {"desktop": "Marlo.exe", "acrobat": "acrobat.exe", "companionlink": "CompLink.exe"}
# Long enough for a second start, or a close that should not come, to have shown itself.
SETTLE_S = 3.0
BLACK = (0, 0, 0)


def button_rect(s: Session, chooser: Window, name: str) -> tuple[int, int, int, int]:
    return s.children(chooser.hwnd)[CHOOSER_BUTTONS[name]].rect


def frame_shown(screen: Screen, rect: tuple[int, int, int, int]) -> bool:
    """The default button's black frame on the button's outermost pixels, on all four sides."""
    left, top, right, bottom = rect
    points = [(x, y) for x in range(left + 2, right - 2, 15) for y in (top, bottom - 1)]
    points += [(x, y) for y in range(top + 2, bottom - 2, 5) for x in (left, right - 1)]
    return all(screen.rgb(x, y) == BLACK for x, y in points)


def wait_default_look(s: Session, chooser: Window, name: str) -> None:
    """The focused button, and only it, shows the default button's frame."""
    def shown() -> bool:
        screen = Screen()
        return all(frame_shown(screen, button_rect(s, chooser, other)) == (other == name) for other in TAB_ORDER)
    try:
        s.wait_until(f"the default frame on {name} alone", shown, timeout=10)
    except AssertionError:
        picture = s.screenshot("default-frame")
        raise AssertionError(f"the default frame is not on {name} alone (see {picture.name})") from None


def enter_on(s: Session, name: str, key: str = "Return") -> None:
    """Opens the chooser with I, tabs to the button, presses Enter (or the key) and checks what follows."""
    marker().unlink(missing_ok=True)
    process, window = start(s)
    cd = s.work / "cd"
    s.key("i")
    chooser = wait_chooser(s)
    wait_default_look(s, chooser, "desktop")
    for _ in range(TAB_ORDER.index(name)):
        s.key("Tab")
    wait_default_look(s, chooser, name)
    s.screenshot(f"{name}-focused")
    s.key(key)
    if name in ("desktop", "exit"):
        s.wait_exit(process, f"the launcher, after Enter on {name},")
        if name == "desktop":
            wait_started(s, cd, ["Marlo.exe"])
        time.sleep(SETTLE_S)
        expected = [PROGRAMS[name]] if name in PROGRAMS else []
        if [entry[0] for entry in started_programs(s)] != expected:
            raise AssertionError(f"Enter on {name} started {started_programs(s)}, expected {expected}")
        marker().unlink(missing_ok=True)
        return
    wait_started(s, cd, [PROGRAMS[name]])
    time.sleep(SETTLE_S)
    if process.poll() is not None or not wait_chooser(s):
        raise AssertionError(f"the chooser closed after Enter on {name}")
    if [entry[0] for entry in started_programs(s)] != [PROGRAMS[name]]:
        raise AssertionError(f"Enter on {name} started {started_programs(s)}")
    s.close_window(chooser.hwnd)
    s.wait_exit(process, "the launcher, after its chooser was closed,")


def escape_closes_the_chooser_and_the_program(s: Session) -> None:
    process, window = start(s)
    s.key("i")
    chooser = wait_chooser(s)
    s.key("Tab")
    wait_default_look(s, chooser, "acrobat")
    s.key("Escape")
    s.wait_exit(process, "the launcher, after Esc in the chooser,")
    if started_programs(s):
        raise AssertionError(f"Esc started {started_programs(s)}")


def hover_look_ends_when_the_pointer_leaves_the_chooser_opened_under_it(s: Session) -> None:
    """The pointer rests where the chooser's first button appears; the chooser opens under it from the
    keyboard and the button takes its hover look (a white border along its top and left, inside the
    default button's black frame); the pointer
    then leaves the chooser: no hover border remains."""
    process, window = start(s)
    s.key("i")
    chooser = wait_chooser(s)
    left, top, right, bottom = button_rect(s, chooser, "desktop")
    s.key("Escape")
    s.wait_exit(process, "the launcher, after Esc in the chooser,")

    # The next launcher opens in the same place, and its chooser too.
    s.work_reset()
    pointer("mousemove", str((left + right) // 2), str(top + 8))
    process, window = start(s)
    s.key("i")
    chooser = wait_chooser(s)
    if button_rect(s, chooser, "desktop") != (left, top, right, bottom):
        raise AssertionError("the second chooser opened elsewhere")
    white = (255, 255, 255)
    pointer("mousemove", str((left + right) // 2 + 1), str(top + 9))
    s.wait_until("the hover border on the first button", lambda: Screen().rgb(left + 20, top + 1) == white, timeout=10)
    pointer("mousemove", str(chooser.rect[2] + 40), str(chooser.rect[3] + 40))
    try:
        s.wait_until("the hover look gone", lambda: Screen().rgb(left + 20, top + 1) != white, timeout=10)
    except AssertionError:
        picture = s.screenshot("hover-left")
        raise AssertionError(f"the first button keeps its hover border after the pointer left (see {picture.name})"
                             ) from None
    s.close_window(chooser.hwnd)
    s.wait_exit(process, "the launcher, after its chooser was closed,")


CASES = {f"chooser_enter_on_{name}_does_what_a_click_does": (lambda s, name=name: enter_on(s, name))
         for name in TAB_ORDER}
CASES["chooser_space_on_companionlink_does_what_a_click_does"] = lambda s: enter_on(s, "companionlink", "space")
CASES["chooser_escape_closes_the_chooser_and_the_program"] = escape_closes_the_chooser_and_the_program
CASES["chooser_hover_look_ends_when_the_pointer_leaves"] = (
    hover_look_ends_when_the_pointer_leaves_the_chooser_opened_under_it)

if __name__ == "__main__":
    sys.exit(run_cases(CASES))
