"""Drives Windows programs under Wine in the test display, as a person would, and reads window
state back through probe.exe (from inside Windows).

The environment comes from add_e2e_test: WINE, DISPLAY, SETUP_EXE, DEMO_CD, E2E_PROBE,
E2E_WORK_DIR, STANDIN_LOG, E2E_ARTIFACTS.
"""
from __future__ import annotations

import os
import shutil
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path
from typing import Callable, Optional, TypeVar

T = TypeVar("T")

POLL_INTERVAL_S = 0.1
WINDOW_TIMEOUT_S = 30.0  # a cold start of a Wine program can take several seconds
EXIT_TIMEOUT_S = 20.0


def env_path(name: str) -> Path:
    value = os.environ.get(name)
    if not value:
        raise SystemExit(f"{name} is not set: run this through ctest (add_e2e_test)")
    return Path(value)


def windows_path(path: Path) -> str:
    """Wine's Z: drive is the Unix root."""
    return "Z:" + str(path.resolve()).replace("/", "\\")


@dataclass(frozen=True)
class Window:
    hwnd: int
    pid: int
    id: int
    visible: bool
    enabled: bool
    iconic: bool
    foreground: bool
    rect: tuple[int, int, int, int]
    prop: int
    image: str
    title: str

    @property
    def size(self) -> tuple[int, int]:
        left, top, right, bottom = self.rect
        return right - left, bottom - top

    @property
    def image_name(self) -> str:
        return self.image.rsplit("\\", 1)[-1]

    @classmethod
    def parse(cls, line: str) -> "Window":
        fields = dict(part.split("=", 1) for part in line.rstrip("\r\n").split("\t"))
        return cls(
            hwnd=int(fields["hwnd"], 16),
            pid=int(fields["pid"]),
            id=int(fields["id"]),
            visible=fields["visible"] == "1",
            enabled=fields["enabled"] == "1",
            iconic=fields["iconic"] == "1",
            foreground=fields["foreground"] == "1",
            rect=tuple(int(v) for v in fields["rect"].split(",")),  # type: ignore[arg-type]
            prop=int(fields["prop"], 16),
            image=fields["image"],
            title=fields["title"],
        )


class Session:
    """One test's programs and folder. Everything it started is ended by close()."""

    def __init__(self, name: str):
        self.name = name
        self.wine = os.environ.get("WINE", "/usr/lib/wine/wine64")
        self.probe_exe = env_path("E2E_PROBE")
        self.work = env_path("E2E_WORK_DIR")
        self.artifacts = env_path("E2E_ARTIFACTS")
        self.standin_log = env_path("STANDIN_LOG")
        self.processes: list[subprocess.Popen] = []
        self.work_reset()
        self.artifacts.mkdir(parents=True, exist_ok=True)

    def work_reset(self) -> None:
        """An empty work folder, for the next CD of a case that makes several."""
        if self.work.exists():
            shutil.rmtree(self.work)
        self.work.mkdir(parents=True)

    # Folders and programs

    def make_cd(self, files: dict[str, Path]) -> Path:
        """A fresh CD folder holding the given files under the given names."""
        cd = self.work / "cd"
        cd.mkdir()
        for name, source in files.items():
            (cd / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(source, cd / name)
        return cd

    def start(self, cd: Path, exe: str, *args: str, env: Optional[dict[str, str]] = None,
              cwd: Optional[Path] = None) -> subprocess.Popen:
        """Starts a program from the CD folder, with that folder (or cwd) as its current directory."""
        env = dict(os.environ, STANDIN_LOG=windows_path(self.standin_log), **(env or {}))
        log = open(self.work / f"{exe}.{len(self.processes)}.log", "wb")
        process = subprocess.Popen(
            [self.wine, exe if cwd is None else str(cd / exe), *args], cwd=cwd or cd, env=env,
            stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT
        )
        log.close()
        self.processes.append(process)
        return process

    def close(self) -> None:
        for process in self.processes:
            if process.poll() is None:
                process.kill()
                process.wait()
        self.close_programs_of_this_test()

    def close_programs_of_this_test(self) -> None:
        """Closes the windows of programs started from this test's folders (the stand-ins that the
        launcher started), so that no later test meets them."""
        folder = windows_path(self.work).lower() + "\\"
        def left() -> list[Window]:
            try:
                return [w for w in self.windows() if w.image.lower().startswith(folder)]
            except (AssertionError, subprocess.SubprocessError, OSError):
                return []
        for window in left():
            try:
                self.close_window(window.hwnd, missing_ok=True)
            except (subprocess.SubprocessError, OSError):
                pass
        deadline = time.monotonic() + EXIT_TIMEOUT_S
        while left() and time.monotonic() < deadline:
            time.sleep(POLL_INTERVAL_S)

    # Window state, read from inside Windows

    # Probe commands that only look: one that failed may be asked again.
    LOOKING_PROBES = ("windows", "foreground", "children", "workarea", "modules", "accessible")

    def _run_probe(self, *args: str) -> str:
        # Once, under load, a look ended with status 1 and no word from the probe or Wine, and the same
        # look at once afterwards worked: a look that fails without a message is taken again, once.
        tries = 2 if args and args[0] in self.LOOKING_PROBES else 1
        for attempt in range(tries):
            # Output through a file, not a pipe: a Wine service that the probe happens to start would
            # inherit a pipe and hold it open long after the probe has ended.
            with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
                code = subprocess.run(
                    [self.wine, str(self.probe_exe), *args], stdin=subprocess.DEVNULL, stdout=out, stderr=err, timeout=60
                ).returncode
                out.seek(0)
                err.seek(0)
                text = out.read().decode("cp1252")
                message = err.read().decode("cp1252")
            if code == 0:
                return text
            if message.strip() or attempt == tries - 1:
                raise AssertionError(f"probe {' '.join(args)} failed ({code}): {message}")
            time.sleep(0.2)
        raise AssertionError("unreachable")

    def _probe(self, *args: str) -> list[Window]:
        return [Window.parse(line) for line in self._run_probe(*args).splitlines() if line.startswith("hwnd=")]

    def windows(self, title: Optional[str] = None, prop: Optional[str] = None) -> list[Window]:
        args = ["windows"]
        if title is not None:
            args += ["--title", title]
        if prop is not None:
            args += ["--prop", prop]
        return self._probe(*args)

    def window(self, hwnd: int, prop: Optional[str] = None) -> Optional[Window]:
        return next((w for w in self.windows(prop=prop) if w.hwnd == hwnd), None)

    def children(self, hwnd: int) -> dict[int, Window]:
        """The child windows of a window, by control id."""
        return {w.id: w for w in self._probe("children", hex(hwnd))}

    def work_area(self, hwnd: int) -> tuple[int, int, int, int]:
        """The work area of the monitor that holds the window."""
        line = self._run_probe("workarea", hex(hwnd))
        return tuple(int(v) for v in line.strip().split("=", 1)[1].split(","))  # type: ignore[return-value]

    def modules(self, pid: int) -> list[str]:
        """The full path of every module loaded in a process."""
        lines = self._run_probe("modules", str(pid)).splitlines()
        return [line.split("=", 1)[1] for line in lines if line.startswith("module=")]

    def minimize(self, hwnd: int) -> None:
        self._run_probe("minimize", hex(hwnd))

    def close_window(self, hwnd: int, missing_ok: bool = False) -> None:
        """Posts WM_CLOSE; with missing_ok, a window that has gone meanwhile is no failure."""
        try:
            self._run_probe("close", hex(hwnd))
        except AssertionError:
            if not missing_ok:
                raise

    def post(self, hwnd: int, message: int, wparam: int = 0, lparam: int = 0) -> None:
        """Posts a message to a window from another process, as a test probe would."""
        self._run_probe("post", hex(hwnd), str(message), str(wparam), str(lparam))

    def accessible(self, hwnd: int, control_id: Optional[int] = None) -> dict[str, str]:
        """What a screen reader in another process reads of a window's client area (or of one of its
        controls): name, role, state and default action, through Active Accessibility."""
        extra = [] if control_id is None else [str(control_id)]
        lines = self._run_probe("accessible", hex(hwnd), *extra).splitlines()
        return dict(line.split("=", 1) for line in lines if "=" in line)

    # Waiting

    def wait_until(self, what: str, condition: Callable[[], Optional[T]], timeout: float = WINDOW_TIMEOUT_S) -> T:
        """Polls until condition() gives a true value and returns it; fails after timeout."""
        deadline = time.monotonic() + timeout
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out after {timeout:.0f}s waiting for {what}")
            time.sleep(POLL_INTERVAL_S)

    def wait_exit(self, process: subprocess.Popen, what: str, timeout: float = EXIT_TIMEOUT_S) -> int:
        try:
            return process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"{what} still runs {timeout:.0f}s later") from None

    # Input and pictures

    def key(self, name: str) -> None:
        """A key press and release, to whatever window has the keyboard focus."""
        subprocess.run(["xdotool", "key", name], check=True, timeout=30)

    def screenshot(self, label: str) -> Path:
        out = self.artifacts / f"{self.name}{'-' + label if label else ''}.png"
        out.write_bytes(grab_screen("png"))
        return out


def grab_screen(image_format: str = "ppm") -> bytes:
    """The whole X screen as the windows on it show themselves, in ImageMagick's IMAGE_FORMAT (8 bits
    a channel). ImageMagick reads each top-level window's own contents and stacks them as the screen
    does. Xvfb's root window alone (what xwd -root reads) shows a Wine dialog that lies wholly inside
    its owner as a black area, while the dialog's own window (xwd -id) holds its painted pixels; with
    Xvfb's Composite extension or its backing store turned off, and on a larger screen, the same. A
    capture taken while a window is being unmapped can fail; it is taken again."""
    for attempt in range(5):
        result = subprocess.run(["/usr/bin/import", "-silent", "-window", "root", "-depth", "8", f"{image_format}:-"],
                                capture_output=True, timeout=30)
        if result.returncode == 0 and result.stdout:
            return result.stdout
        time.sleep(0.2)
    raise AssertionError(f"the screen capture failed {attempt + 1} times: {result.stderr.decode(errors='replace')}")


def run_cases(cases: dict[str, Callable[[Session], None]]) -> int:
    """Command line: --list prints the case names; CASE runs one case."""
    if len(sys.argv) == 2 and sys.argv[1] == "--list":
        print(";".join(cases))
        return 0
    if len(sys.argv) != 2 or sys.argv[1] not in cases:
        print(f"usage: {sys.argv[0]} --list | {' | '.join(cases)}", file=sys.stderr)
        return 2
    name = sys.argv[1]
    session = Session(name)
    try:
        cases[name](session)
    except Exception as failure:  # a hung probe or a missing tool fails the case too, with a picture
        print(f"FAIL {name}: {failure}", file=sys.stderr)
        try:
            print(f"screenshot: {session.screenshot('failure')}", file=sys.stderr)
        except (subprocess.SubprocessError, OSError) as error:
            print(f"no screenshot: {error}", file=sys.stderr)
        return 1
    finally:
        session.close()
    print(f"PASS {name}")
    return 0
