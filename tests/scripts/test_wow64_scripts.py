#!/usr/bin/env python3
"""Tests of the scripts that run the 32-bit build: scripts/wow64-root.sh and the prefix ownership
of scripts/wine-session.sh.

Root: where the root may live and when it may be deleted, tried on throw-away homes (a bind mount or
a process inside refuses the deletion; a home in the repository or a system folder is refused).
Mirror: which Debian mirror apt's sources give, and that an unreachable one fails plainly.
Prefix: a prefix belongs to the Wine that made it; stub Wine programs record what is run.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, "..", ".."))
ROOT_SCRIPT = os.path.join(REPO, "scripts", "wow64-root.sh")
SESSION_SCRIPT = os.path.join(REPO, "scripts", "wine-session.sh")
HOST_WINE = "/usr/lib/wine/wine64"
IS_ROOT = os.geteuid() == 0


def run(args, env=None, cwd=None):
    done = subprocess.run(
        args, env=dict(os.environ, **(env or {})), cwd=cwd, capture_output=True, text=True, timeout=120
    )
    return done.returncode, done.stdout + done.stderr


def wow64(home, *args, env=None):
    return run([ROOT_SCRIPT, *args], env=dict(env or {}, WOW64_HOME=home))


def fake_root(home):
    """A made-looking root with a file in it."""
    root = os.path.join(home, "root")
    os.makedirs(os.path.join(root, "dev"))
    with open(os.path.join(root, "keep"), "w") as f:
        f.write("x")
    return root


class Root(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="wow64-test-")
        self.home = os.path.join(self.tmp.name, "home")

    def tearDown(self):
        self.tmp.cleanup()

    def test_homes_where_a_delete_could_do_harm_are_refused(self):
        # The repository cases run on a copy of the script in a repository of this test's own, so
        # they show the same refusal wherever the clone lives (a clone directly under /tmp has a
        # parent that the system-folder rule refuses first).
        repo = os.path.join(self.tmp.name, "some parent", "repo")
        script = os.path.join(repo, "scripts", "wow64-root.sh")
        os.makedirs(os.path.dirname(script))
        shutil.copy2(ROOT_SCRIPT, script)
        inside = os.path.join(repo, "build", "wow64-test-home")
        cases = [
            ("file system root", "/", "refusing /", ROOT_SCRIPT),
            ("system folder", "/usr", "refusing /usr", ROOT_SCRIPT),
            ("the temporary folder", "/tmp", "refusing /tmp", ROOT_SCRIPT),
            ("the cache folder itself", "/var/cache", "refusing /var/cache", ROOT_SCRIPT),
            ("relative path", "build/wow64", "absolute", ROOT_SCRIPT),
            ("the repository", repo, "outside the repository", script),
            ("inside the repository", inside, "outside the repository", script),
            ("a parent of the repository", os.path.dirname(repo), "outside the repository", script),
            ("the real repository", REPO, "outside the repository", ROOT_SCRIPT),
        ]
        # Should a refusal ever break, make gets no further than an unreachable mirror, and the lock
        # file it would leave is taken away again.
        unreachable = {"WOW64_MIRROR": "http://127.0.0.1:9/debian"}
        for name, home, message, program in cases:
            lock = os.path.join(home, "lock")
            had_lock = os.path.exists(lock)
            for command in ("make", "remove"):
                with self.subTest(name, command=command):
                    try:
                        code, out = run([program, command], env=dict(unreachable, WOW64_HOME=home))
                    finally:
                        if not had_lock and os.path.isabs(home) and os.path.exists(lock):
                            os.remove(lock)
                    self.assertNotEqual(code, 0, out)
                    self.assertIn(message, out)
        self.assertFalse(os.path.exists(inside), "a home inside the repository was made")

    @unittest.skipUnless(IS_ROOT, "needs root for a mount namespace")
    def test_a_mount_below_the_root_stops_its_removal(self):
        root = fake_root(self.home)
        # The mount exists only in this namespace, where the removal runs too.
        script = textwrap.dedent(
            f"""
            set -u
            mount -t tmpfs wow64-test '{root}/dev'
            touch '{root}/dev/device'
            '{ROOT_SCRIPT}' remove; echo "status=$?"
            umount '{root}/dev'
            """
        )
        code, out = run(["unshare", "--mount", "--propagation", "private", "bash", "-c", script],
                        env={"WOW64_HOME": self.home})
        self.assertEqual(code, 0, out)
        self.assertIn("status=1", out)
        self.assertIn(f"mounted below it: {root}/dev", out)
        self.assertTrue(os.path.exists(os.path.join(root, "keep")))
        # Nothing mounted any more: now it goes.
        code, out = wow64(self.home, "remove")
        self.assertEqual(code, 0, out)
        self.assertFalse(os.path.exists(root))

    @unittest.skipUnless(IS_ROOT, "removal needs root")
    def test_a_process_inside_the_root_stops_its_removal(self):
        root = fake_root(self.home)
        with subprocess.Popen(["sleep", "60"], cwd=os.path.join(root, "dev")) as sleeper:
            try:
                code, out = wow64(self.home, "remove")
            finally:
                sleeper.kill()
        self.assertNotEqual(code, 0, out)
        self.assertIn(f"process {sleeper.pid} runs in it", out)
        self.assertTrue(os.path.exists(os.path.join(root, "keep")))

    def test_running_in_a_root_not_yet_made_fails_plainly(self):
        code, out = wow64(self.home, "run", "--", "true")
        self.assertNotEqual(code, 0, out)
        self.assertIn("not made yet", out)


class Mirror(unittest.TestCase):
    def test_the_mirror_comes_from_apts_own_sources(self):
        deb822 = """\
            Types: deb
            URIs: http://deb.debian.org/debian
            Suites: bookworm bookworm-updates

            Types: deb
            URIs: http://deb.debian.org/debian-security
            Suites: bookworm-security
            """
        cases = [
            ("deb822, security listed after", {"sources.list.d/debian.sources": deb822}, "http://deb.debian.org/debian"),
            (
                "deb822, security listed first",
                {"sources.list.d/debian.sources": "URIs: http://security.debian.org/debian-security\n"
                 "URIs: http://mirror.example/debian/\n"},
                "http://mirror.example/debian",
            ),
            (
                "one-line with options",
                {"sources.list": "deb [arch=amd64 signed-by=/k.gpg] http://ftp.nl.debian.org/debian bookworm main\n"},
                "http://ftp.nl.debian.org/debian",
            ),
            (
                "one-line, commented lines ignored",
                {"sources.list": "# deb http://old.example/debian buster main\ndeb http://new.example/debian bookworm main\n"},
                "http://new.example/debian",
            ),
            (
                "foreign repositories are no Debian mirror",
                {"sources.list.d/cloud.list": "deb https://packages.cloud.google.com/apt cloud-sdk main\n"},
                "",
            ),
            ("no sources at all", {}, ""),
        ]
        for name, files, expected in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as etc:
                os.makedirs(os.path.join(etc, "sources.list.d"))
                for path, text in files.items():
                    with open(os.path.join(etc, path), "w") as f:
                        f.write(textwrap.dedent(text))
                code, out = run([ROOT_SCRIPT, "mirror"], env={"WOW64_APT_ETC": etc, "WOW64_MIRROR": ""})
                self.assertEqual((code, out.strip()), (0, expected))

    @unittest.skipUnless(IS_ROOT, "making a root needs root")
    def test_an_unreachable_mirror_fails_plainly_and_makes_nothing(self):
        with tempfile.TemporaryDirectory() as tmp:
            home = os.path.join(tmp, "home")
            # Port 9 (discard) on this machine: nobody answers.
            code, out = wow64(home, "make", env={"WOW64_MIRROR": "http://127.0.0.1:9/debian"})
            self.assertNotEqual(code, 0, out)
            self.assertIn("no reachable sid", out)
            self.assertFalse(os.path.exists(os.path.join(home, "root")))
            self.assertFalse(os.path.exists(os.path.join(home, "root.partial")))


STUB = """#!/bin/sh
echo "$(basename "$0") $*" >>"{log}"
"""


class Prefix(unittest.TestCase):
    """wine-session.sh prefix PREFIX, with stub Wine programs that record what they are asked."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="wine-prefix-test-")
        self.log = os.path.join(self.tmp.name, "calls.log")
        self.wine = self.stub("wine")
        self.server = self.stub("wineserver")
        self.prefix = os.path.join(self.tmp.name, "prefix")

    def tearDown(self):
        self.tmp.cleanup()

    def stub(self, name):
        path = os.path.join(self.tmp.name, name)
        with open(path, "w") as f:
            f.write(STUB.format(log=self.log))
        os.chmod(path, 0o755)
        return path

    def calls(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [line.split(" ", 1)[0] + " " + line.split(" ", 2)[1] for line in f.read().splitlines()]

    def ensure(self, *wine_options):
        return run([SESSION_SCRIPT, *wine_options, "prefix", self.prefix])

    def mark(self, owner):
        os.makedirs(self.prefix, exist_ok=True)
        with open(os.path.join(self.prefix, ".prefix-ready"), "w") as f:
            f.write(owner + "\n" if owner else "")

    def test_a_new_prefix_is_made_and_marked_with_its_wine(self):
        code, out = self.ensure("--wine", self.wine, "--wineserver", self.server)
        self.assertEqual(code, 0, out)
        self.assertEqual(self.calls(), ["wine wineboot", "wine reg", "wine reg", "wineserver -w"])
        with open(os.path.join(self.prefix, ".prefix-ready")) as f:
            self.assertEqual(f.read().strip(), self.wine)

    def test_a_prefix_is_used_only_by_the_wine_that_made_it(self):
        other = self.stub("other-wine")
        stubs = ["--wine", self.wine, "--wineserver", self.server]
        cases = [
            ("made by this Wine", self.wine, stubs, True),
            ("made by another Wine", other, stubs, False),
            ("made by the host's Wine, asked for another", HOST_WINE, stubs, False),
            ("unnamed mark (older trees), host's Wine", "", [], True),
            ("unnamed mark (older trees), another Wine", "", stubs, False),
        ]
        for name, owner, options, accepted in cases:
            with self.subTest(name):
                self.mark(owner)
                code, out = self.ensure(*options)
                self.assertEqual(code == 0, accepted, out)
                if not accepted:
                    self.assertIn("belongs to", out)
                # Neither used nor remade: the prefix and its mark stay as they were.
                self.assertEqual(self.calls(), [])
                with open(os.path.join(self.prefix, ".prefix-ready")) as f:
                    self.assertEqual(f.read().strip(), owner)


class Density(unittest.TestCase):
    """wine-session.sh dpi STATE_DIR DPI: what it refuses, and a density the session already has."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="wine-dpi-test-")
        self.state = os.path.join(self.tmp.name, "state")
        self.log = os.path.join(self.tmp.name, "calls.log")
        os.makedirs(self.state)
        files = {"session.env": "DISPLAY=:7\nMAIN_DISPLAY=:7\nPALETTE_DISPLAY=:8\n",
                 "prefix": os.path.join(self.tmp.name, "prefix") + "\n", "dpi": "96\n"}
        for name in ("wine", "wineserver"):
            stub = os.path.join(self.tmp.name, name)
            with open(stub, "w") as f:
                f.write(STUB.format(log=self.log))
            os.chmod(stub, 0o755)
            files[name] = stub + "\n"
        for name, text in files.items():
            with open(os.path.join(self.state, name), "w") as f:
                f.write(text)

    def tearDown(self):
        self.tmp.cleanup()

    def test_bad_densities_and_a_missing_session_are_refused_and_touch_nothing(self):
        cases = [("below 96", "95"), ("above 480", "481"), ("not a number", "1x0"), ("a leading zero", "096"),
                 ("empty", "")]
        for name, dpi in cases:
            with self.subTest(name):
                code, out = run([SESSION_SCRIPT, "dpi", self.state, dpi])
                self.assertNotEqual(code, 0, out)
                self.assertIn("not a density", out)
        os.remove(os.path.join(self.state, "session.env"))
        code, out = run([SESSION_SCRIPT, "dpi", self.state, "144"])
        self.assertNotEqual(code, 0, out)
        self.assertIn("no session runs", out)
        self.assertFalse(os.path.exists(self.log), "no Wine program was run")

    def test_the_density_the_session_has_changes_nothing_and_names_its_display(self):
        code, out = run([SESSION_SCRIPT, "dpi", self.state, "96"])
        self.assertEqual(code, 0, out)
        self.assertEqual(out.strip().splitlines()[-1], ":7")
        self.assertFalse(os.path.exists(self.log), "Wine was not started again")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], *sys.argv[1:]])
