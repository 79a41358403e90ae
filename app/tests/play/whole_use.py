#!/usr/bin/env python3
"""Plays whole uses of Tarnix.exe under Wine as a person would, with xdotool
on the X display: the first start, a login through the login dialog, a table
picked in "Open Object", a copy In and a copy Out with the count and the log,
the close, and the next start that finds the entries again.

    whole_use.py <windows build folder> <results xml>

Needs DISPLAY and the Wine environment (run through run-play). Writes one
test case per step into the results file (the shape CTest's counting reads)
and screenshots beside it."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import traceback
import xml.sax.saxutils as sx

BUILD = os.path.abspath(sys.argv[1])
RESULTS = os.path.abspath(sys.argv[2])
ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
EXE = os.path.join(BUILD, "app", "Tarnix.exe")
INI = os.path.join(BUILD, "app", "Tarnix.ini")
WINPOS = os.path.join(BUILD, "app", "winpos.exe")
SHOTS = os.environ.get("TARNIX_SHOT_DIR") or os.path.join(os.path.dirname(RESULTS), "screenshots")
os.makedirs(SHOTS, exist_ok=True)

cases = []


def case(name):
    def run(fn):
        start = time.time()
        try:
            fn()
            cases.append((name, time.time() - start, None))
        except Exception:  # noqa: BLE001 - every failure is a failed case
            cases.append((name, time.time() - start, traceback.format_exc()))
            print(f"FAILED {name}\n{traceback.format_exc()}", file=sys.stderr)
        return fn
    return run


def run_captured(args, timeout=60, **kw):
    """Runs a program and returns (exit code, its output). The output goes
    through a file, not a pipe: a Wine program may start the desktop process,
    which inherits the pipe and holds it open after the program has ended, so
    reading a pipe to its end would wait for ever."""
    with tempfile.TemporaryFile(mode="w+") as out:
        r = subprocess.run(args, stdout=out, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                           timeout=timeout, **kw)
        out.seek(0)
        return r.returncode, out.read()


def winpos(*args):
    try:
        rc, out = run_captured(["wine", WINPOS, *args], timeout=30)
    except subprocess.TimeoutExpired:
        return None
    return out.strip() if rc == 0 else None


def wait_for(what, timeout=30.0, step=0.3):
    end = time.time() + timeout
    while time.time() < end:
        v = what()
        if v:
            return v
        time.sleep(step)
    raise AssertionError(f"timed out waiting for {getattr(what, '__name__', what)}")


def xdo(*args):
    subprocess.run(["xdotool", *args], check=True)


def click_xy(xy):
    x, y = map(int, xy.split())
    xdo("mousemove", str(x), str(y))
    time.sleep(0.1)
    xdo("click", "1")
    time.sleep(0.3)


def click_child(title, text, timeout=15):
    click_xy(wait_for(lambda: winpos("child", title, text), timeout))


def controls(title, cls):
    """The visible child windows of a class, top to bottom, then left to right:
    (middle x, middle y, width, height, text)."""
    out = winpos("all", title) or ""
    found = []
    for line in out.splitlines():
        parts = line.split("\t")
        if len(parts) >= 5 and parts[0].lower() == cls.lower():
            found.append((int(parts[1]), int(parts[2]), int(parts[3]), int(parts[4]),
                          parts[5] if len(parts) > 5 else ""))
    return sorted(found, key=lambda c: (c[1], c[0]))


def click_class(title, cls, n):
    c = wait_for(lambda: (lambda l: l[n] if len(l) > n else None)(controls(title, cls)), 10)
    click_xy(f"{c[0]} {c[1]}")


def type_into(title, n, text):
    """The n-th edit from the top of the window: click, clear, type."""
    click_class(title, "Tarnix.EDIT", n)
    xdo("key", "ctrl+a", "BackSpace")   # an edit selects all on Ctrl+A; the rest clears
    xdo("key", "End", "shift+Home", "BackSpace")
    xdo("type", "--delay", "20", text)
    time.sleep(0.3)


def log_lines():
    out = winpos("lines", "Tarnix", "Tarnix.LISTBOX", "0") or ""
    return [re.sub(r"^.*?    ", "", line, count=1) for line in out.splitlines()]


COPY_ENDS = ("Copy completed. ", "Copy stopped. ", "Copy failed. ")


def run_copy():
    """Presses Start and waits until that copy has ended: its own line that ends
    a copy is in the log (a line of an earlier copy, or "Copy started", is not)
    and the page shows Start again. Returns the log's lines of this copy."""
    before = len(log_lines())
    click_child("Tarnix", "Start")

    def ended():
        lines = log_lines()
        mine = lines[before:]
        if not any(line.startswith(COPY_ENDS) for line in mine):
            return None
        # The page is idle again only once Start is back (the copy's end is
        # logged before its clean-up is over).
        return mine if winpos("child", "Tarnix", "Start") else None

    return wait_for(ended, 180)


def screenshot(name):
    """The main window as it is on the screen (its frame around the client area)."""
    xy = winpos("client", "Tarnix")
    if not xy:
        return
    x, y = map(int, xy.split())
    subprocess.run(["import", "-window", "root", "-crop", f"600x550+{x - 3}+{y - 40}", "+repage",
                    os.path.join(SHOTS, name + ".png")], check=False)


def win_path(path):
    return "Z:" + path.replace("/", "\\")


class Program:
    started = []

    def __init__(self, sybase):
        env = dict(os.environ, SYBASE=sybase)
        self.p = subprocess.Popen(["wine", EXE], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        Program.started.append(self.p)
        wait_for(lambda: winpos("client", "Tarnix"), 60)
        time.sleep(1.0)

    def close(self):
        # The close box at the right end of the title bar.
        x, y = map(int, winpos("client", "Tarnix").split())
        click_xy(f"{x + 592 - 10} {y - 30}")
        self.p.wait(30)


def ini_text():
    with open(INI, encoding="latin-1") as f:
        return f.read()


def main():
    home = tempfile.mkdtemp(prefix="tarnix-play-")
    try:
        rc, out = run_captured([os.path.join(ROOT, "demo", "prepare"), "--build", BUILD, "--force"],
                               timeout=300, env=dict(os.environ, TARNIX_DEMO_HOME=home))
        if rc != 0:
            raise RuntimeError(f"demo/prepare failed ({rc}): {out}")
        sybase = out.strip().splitlines()[-1] if out.strip() else ""
        data = os.path.join(home, "data")
        if os.path.exists(INI):
            os.remove(INI)
        state = {}

        prog = Program(sybase)

        @case("FirstStartHasNoSettingsFile")
        def _():
            screenshot("play_first_start")
            assert not os.path.exists(INI)

        @case("LoginThroughTheDialog")
        def _():
            click_child("Tarnix", "Connect")
            wait_for(lambda: winpos("client", "Tarnix Login"), 15)
            click_child("Tarnix Login", "OK")
            wait_for(lambda: winpos("child", "Tarnix", "Disconnect"), 20)
            wait_for(lambda: "Connected to master" in log_lines(), 20)

        @case("PickATableInOpenObject")
        def _():
            click_table_button()
            wait_for(lambda: winpos("client", "Open Object"), 15)
            pick_object("demo", "customers")
            wait_for(lambda: not winpos("client", "Open Object"), 15)
            # The database is changed once the dialog has gone, on the server.
            wait_for(lambda: "Change database to demo" in log_lines(), 30)

        @case("CopyInWithCountAndLog")
        def _():
            if not controls("Tarnix", "Tarnix.EDIT")[2][4]:
                # The picker failed above (its own case says so): the name typed, to go on.
                type_into("Tarnix", 2, "demo..customers")
            type_into("Tarnix", 0, win_path(os.path.join(home, "run.err")))
            type_into("Tarnix", 1, win_path(os.path.join(data, "customers.dat")))
            choose_direction("In")
            click_child("Tarnix", "Show count")
            # 2,000 rows go by in a moment: the count itself is watched by the window tests.
            lines = run_copy()
            assert lines == ["Copy started", "Copy completed. 2000 rows copied"], lines
            screenshot("play_after_copy_in")

        @case("CopyOutGivesTheSameFile")
        def _():
            out = os.path.join(home, "customers.out")
            type_into("Tarnix", 1, win_path(out))
            choose_direction("Out")
            lines = run_copy()
            assert lines == ["Copy started", "Copy completed. 2000 rows copied"], lines
            with open(out, "rb") as a, open(os.path.join(data, "customers.dat"), "rb") as b:
                assert a.read() == b.read()

        @case("CloseSavesTheEntriesButNoPassword")
        def _():
            prog.close()
            text = ini_text()
            state["ini"] = text
            assert "[Main]" in text and "[Options]" in text, text
            assert "Password" not in text, text
            assert "Database=demo" in text, text
            assert "customers" in text, text

        @case("NextStartRestoresTheEntries")
        def _():
            again = Program(sybase)
            screenshot("play_second_start")
            again.close()
            # What the second run restored is what it saved on closing.
            assert ini_text() == state.get("ini"), (ini_text(), state.get("ini"))
    finally:
        shutil.rmtree(home, ignore_errors=True)
        for p in Program.started:
            if p.poll() is None:
                p.kill()
    write_results()
    return 0 if all(c[2] is None for c in cases) else 1


def click_table_button():
    # The table edit's button: the right end of the second flexible edit of the File page.
    x, y, w, h, _ = wait_for(lambda: (lambda l: l[2] if len(l) > 2 else None)(controls("Tarnix", "Tarnix.EDIT")))
    click_xy(f"{x + w // 2 - 8} {y}")


def pick_object(database, name):
    """In "Open Object": the database from "Look in:" (a drop-down list: its
    first letter chooses it), then the object's row in the list, then Ok."""
    click_class("Open Object", "Tarnix.COMBOBOX", 0)
    xdo("type", database[0])
    xdo("key", "Return")
    time.sleep(1.5)
    x, y, w, h, _ = wait_for(lambda: (lambda l: l[0] if l else None)(controls("Open Object", "Tarnix.SysListView32")))
    top = y - h // 2

    def chosen():
        edits = controls("Open Object", "Tarnix.EDIT")
        return edits[0][4] if edits else None

    for row in range(8):
        # Report view: a header, then one row of about 16 pixels per object.
        # The name box follows the click when the dialog gets to it: what it
        # showed before may still be the last row's name, so the row clicked
        # is the one whose name appears after the click (or the name stays
        # when the row was chosen already, or is no row).
        before = chosen()
        click_xy(f"{x - w // 2 + 40} {top + 24 + 8 + row * 16}")
        try:
            now = wait_for(lambda: (lambda t: t if t and t != before else None)(chosen()), 5, 0.1)
        except AssertionError:
            now = chosen()
        if now == name:
            break
    else:
        subprocess.run(["import", "-window", "root", os.path.join(SHOTS, "play_open_object.png")], check=False)
        raise AssertionError(f"{name} is not in the list: {controls('Open Object', 'Tarnix.EDIT')}")
    click_child("Open Object", "&Ok")


def choose_direction(text):
    click_class("Tarnix", "Tarnix.COMBOBOX", 0)
    xdo("key", "Home" if text == "In" else "End", "Return")
    time.sleep(0.3)


def write_results():
    failed = sum(1 for c in cases if c[2])
    with open(RESULTS, "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n')
        f.write(f'<testsuites tests="{len(cases)}" failures="{failed}" name="app_play">\n')
        f.write(f'  <testsuite name="WholeUse" tests="{len(cases)}" failures="{failed}">\n')
        for name, secs, err in cases:
            f.write(f'    <testcase name="{name}" status="run" result="completed" time="{secs:.3f}" classname="WholeUse"')
            if err:
                f.write(f'>\n      <failure message="failed">{sx.escape(err)}</failure>\n    </testcase>\n')
            else:
                f.write(" />\n")
        f.write("  </testsuite>\n</testsuites>\n")
    print(f"{len(cases) - failed} passed, {failed} failed")


if __name__ == "__main__":
    sys.exit(main())
