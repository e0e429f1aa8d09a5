#!/usr/bin/env python3
"""The post-install sequence in the real Setup.exe: nothing on the screens arms it, so a test posts the
chooser's first timer message from outside, as a probe would. With the mode the chooser starts with, the
first step finds no installer window and asks for a restart at once; Cancel (a click or Esc) leaves the
chooser open, and closing the chooser still ends the program.
"""
from __future__ import annotations

import sys

from harness import Session, Window, run_cases
from launcher import Screen, wait_in_place
from workflow import caption_painted, click, click_face, start_from_demo_cd, started_programs, text_painted, wait_chooser

WM_TIMER = 0x0113
TIMER_INSTALLER = 0
PROMPT_CAPTION = "Herstarten"
PROMPT_TEXT = "A.u.b. computer herstarten."
MESSAGE_TEXT_ID = 0xFFFF  # the static that holds a message box's text
IDCANCEL = 2


def wait_prompt(s: Session) -> Window:
    """The restart prompt, once it stands where the screen shows it (so that a click on its buttons
    lands on them)."""
    return wait_in_place(s, "the restart prompt", lambda: next(
        (w for w in s.windows(title=PROMPT_CAPTION) if w.visible), None))


def wait_prompt_painted(s: Session, prompt: Window, text: tuple[int, int, int, int], label: str) -> None:
    """The prompt painted where it stands, over the chooser and the launcher: its caption and its text;
    a screenshot either way."""
    try:
        s.wait_until("the prompt painted", lambda: (lambda screen: caption_painted(screen, prompt)
                                                    and text_painted(screen, text))(Screen()), timeout=10)
    finally:
        s.screenshot(label)


def cancel_by_click(s: Session, prompt: Window) -> None:
    left, top, right, bottom = s.children(prompt.hwnd)[IDCANCEL].rect
    click((left + right) // 2, (top + bottom) // 2)


def cancel_by_escape(s: Session, prompt: Window) -> None:
    s.key("Escape")


def prompt_then_cancel(cancel):
    def case(s: Session) -> None:
        process, window, _ = start_from_demo_cd(s)
        click_face(s, window, "install")
        chooser = wait_chooser(s)

        s.post(chooser.hwnd, WM_TIMER, TIMER_INSTALLER)
        prompt = wait_prompt(s)
        children = s.children(prompt.hwnd)
        if MESSAGE_TEXT_ID not in children or children[MESSAGE_TEXT_ID].title != PROMPT_TEXT:
            raise AssertionError(f"the prompt shows {[w.title for w in children.values()]}, expected {PROMPT_TEXT!r}")
        wait_prompt_painted(s, prompt, children[MESSAGE_TEXT_ID].rect, "prompt")

        cancel(s, prompt)
        s.wait_until("the prompt gone", lambda: not [w for w in s.windows(title=PROMPT_CAPTION) if w.visible])
        still = s.window(chooser.hwnd)
        if still is None or not still.visible or not still.enabled:
            raise AssertionError(f"the chooser after Cancel: {still}")
        if process.poll() is not None:
            raise AssertionError("the program ended after Cancel at the restart prompt")
        if started_programs(s):
            raise AssertionError(f"the sequence started {started_programs(s)}")

        s.close_window(chooser.hwnd)
        s.wait_exit(process, "the launcher, after its chooser was closed,")
    return case


if __name__ == "__main__":
    sys.exit(run_cases({
        "sequence_prompt_cancel_by_click_keeps_the_chooser": prompt_then_cancel(cancel_by_click),
        "sequence_prompt_cancel_by_escape_keeps_the_chooser": prompt_then_cancel(cancel_by_escape),
    }))
