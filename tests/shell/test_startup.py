"""KeloBolt start-up as a user meets it: real program copies in a temporary program folder,
started from another working directory, on a private X server (Xvfb)."""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from kbtest import PrivateDisplay, wait_for  # noqa: E402

BIN = os.environ.get("KB_BIN_DIR", "build/bin")
FOLDERS = ["Data", "Data/Tetel", "Data/Tetel/Arhiv", "Data/Pic", "Ftp/Send", "Data/Sync", "ArchivData"]
LINE = re.compile(rb"^\[\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\] start \r\n$")


def start_lines(prog, data="Data"):
    try:
        with open(os.path.join(prog, data, "debug.txt"), "rb") as f:
            data = f.read()
    except FileNotFoundError:
        return []
    return [l for l in data.splitlines(keepends=True) if l.endswith(b" start \r\n")]


MEGFEJ = [("BIZSORSZAM", "C", 20, 0), ("EV", "N", 4, 0), ("SORSZAM", "N", 10, 0), ("UGYFELKOD", "C", 20, 0),
          ("UGYFELNEV", "C", 50, 0), ("IRSZAM", "C", 10, 0), ("VAROS", "C", 50, 0), ("UTCA", "C", 50, 0),
          ("BOLTKOD", "C", 20, 0), ("UGYNOKKOD", "C", 20, 0), ("MEGJ1", "C", 128, 0), ("MEGJ2", "C", 128, 0),
          ("KELT", "D", 8, 0), ("IDO", "C", 5, 0), ("SZALLHAT", "D", 8, 0), ("NETTO", "N", 18, 2),
          ("BRUTTO", "N", 18, 2), ("STATE", "N", 4, 0), ("SRCKOD", "C", 20, 0), ("SRCNEV", "C", 50, 0),
          ("ELKULDVE", "D", 8, 0), ("JELOL", "L", 1, 0)]
SORSZAM = [("ID", "C", 50, 0), ("SORSZAM", "N", 10, 0)]


def check_order_tables(prog):
    """The order tables as start-up creates them, read by an independent reader."""
    import dbfread
    for name, layout in (("megfej.dbf", MEGFEJ), ("arhivmegfej.dbf", MEGFEJ), ("sorszam.dbf", SORSZAM)):
        table = dbfread.DBF(os.path.join(prog, "Data", name), load=True)
        got = [(f.name, f.type, f.length, f.decimal_count) for f in table.fields]
        assert got == layout, (name, got)
        assert len(table.records) == 0, name


def alive(p):
    """True while p runs; a copy that ended where it should show a window fails the wait at once."""
    if p.poll() is not None:
        raise AssertionError("the program ended with exit code %s" % p.returncode)
    return True


def windows(env, name):
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=env,
                       capture_output=True, text=True, timeout=30)
    return r.stdout.split()


def press_return(env, window):
    """Enter on a message box; no window manager runs here, so focus it directly."""
    subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", "Return"], env=env, check=True, timeout=30)


def report(env, procs, logs):
    """What the copies started so far said and where they stand, and the windows on the display."""
    for i, p in enumerate(procs):
        state = "running" if p.poll() is None else "ended with %s" % p.returncode
        print("copy %d (%s): %s" % (i, " ".join(p.args), state))
        path = os.path.join(logs, "%02d.txt" % i)
        if os.path.exists(path):
            with open(path, "rb") as f:
                text = f.read().decode(errors="replace")
            print(text[-6000:] if text else "  (nothing on standard error)")
    try:
        r = subprocess.run(["xdotool", "search", "--name", "."], env=env, capture_output=True, text=True, timeout=30)
        for w in r.stdout.split():
            n = subprocess.run(["xdotool", "getwindowname", w], env=env, capture_output=True, text=True, timeout=30)
            print("window %s: %r" % (w, n.stdout.strip()))
    except subprocess.TimeoutExpired:
        print("xdotool did not answer")


def main():
    tmp = tempfile.mkdtemp(prefix="kbstart-")
    prog = os.path.join(tmp, "prog")
    elsewhere = os.path.join(tmp, "elsewhere")
    runtime = os.path.join(tmp, "runtime")
    for d in (prog, elsewhere, runtime):
        os.makedirs(d)
    os.chmod(runtime, 0o700)
    exe = os.path.join(prog, "KeloBolt")
    shutil.copy2(os.path.join(BIN, "KeloBolt"), exe)

    # No window manager (nothing waits for a click to place a window), and HOME is a folder of
    # the test's own, so no file of the user's changes the run.
    home = os.path.join(tmp, "home")
    os.makedirs(home)
    try:
        disp = PrivateDisplay()
    except AssertionError:
        shutil.rmtree(tmp, ignore_errors=True)
        raise
    env = dict(os.environ, DISPLAY=disp.display, XDG_RUNTIME_DIR=runtime, HOME=home)
    env.pop("QT_QPA_PLATFORM", None)
    procs = []
    logs = os.path.join(tmp, "logs")
    os.makedirs(logs)

    def started(cmd):
        """Starts a copy with its standard error kept, so a failure can show what it said."""
        err = open(os.path.join(logs, "%02d.txt" % len(procs)), "wb")
        p = subprocess.Popen(cmd, cwd=elsewhere, env=env, stdout=subprocess.DEVNULL, stderr=err)
        err.close()
        procs.append(p)
        return p

    def launch():
        return started([exe])

    try:
        # First copy, without the transfer tool's KeloFtp.ini: the FTP settings come first, before
        # the data module; Esc closes them without writing anything and start-up goes on.
        first = launch()
        dialog = wait_for("the FTP settings dialog", lambda: alive(first) and windows(env, "^FTP be"))[0]
        assert not os.path.exists(os.path.join(prog, "Data")), "the data module must wait for the dialog"
        subprocess.run(["xdotool", "windowfocus", "--sync", dialog, "key", "Escape"], env=env, check=True)
        # Then the folder tree and the debug-log line, all under the program folder.
        wait_for("the start line", lambda: start_lines(prog))
        assert not os.path.exists(os.path.join(prog, "KeloFtp.ini"))
        for d in (prog, os.path.join(tmp, "upd")):
            os.makedirs(d, exist_ok=True)
            with open(os.path.join(d, "KeloFtp.ini"), "wb") as f:
                f.write(b"[FTP]\r\nServer=127.0.0.1\r\n")
        for f in FOLDERS:
            assert os.path.isdir(os.path.join(prog, f)), f
        assert os.listdir(elsewhere) == [], os.listdir(elsewhere)
        lines = start_lines(prog)
        assert len(lines) == 1 and LINE.match(lines[0]), lines
        wait_for("the main window", lambda: alive(first) and windows(env, "ver\\.1120"))
        check_order_tables(prog)

        # Second copy: the standard error box, no window of its own, the first untouched.
        second = launch()
        box = wait_for("the error box", lambda: alive(second) and windows(env, "^Error$"))[0]
        assert len(windows(env, "ver\\.1120")) == 1
        press_return(env, box)
        assert second.wait(timeout=20) == 0
        assert first.poll() is None, "the first copy must keep running"
        assert len(start_lines(prog)) == 1

        # A first copy killed outright leaves no lock behind; a deleted Data folder comes back.
        first.send_signal(signal.SIGKILL)
        first.wait()
        shutil.rmtree(os.path.join(prog, "Data"))
        third = launch()
        wait_for("the start line after SIGKILL", lambda: start_lines(prog))
        for f in FOLDERS:
            assert os.path.isdir(os.path.join(prog, f)), f
        assert len(start_lines(prog)) == 1
        third.terminate()
        third.wait(timeout=20)

        # A program folder copied from Windows spells the data folder DATA: it is the one used,
        # and no second, empty Data appears beside it.
        os.rename(os.path.join(prog, "Data"), os.path.join(prog, "DATA"))
        fourth = launch()
        wait_for("the start line in DATA", lambda: len(start_lines(prog, "DATA")) == 2)
        assert not os.path.exists(os.path.join(prog, "Data")), sorted(os.listdir(prog))
        assert sorted(os.listdir(os.path.join(prog, "DATA"))) == sorted(
            ["Tetel", "Pic", "Sync", "debug.txt", "megfej.dbf", "arhivmegfej.dbf", "sorszam.dbf"]), os.listdir(os.path.join(prog, "DATA"))
        fourth.terminate()
        fourth.wait(timeout=20)

        # AutoProgramSync on: without "/vavodedere" the updater takes over.
        upd = os.path.join(tmp, "upd")
        uexe = os.path.join(upd, "KeloBolt")
        shutil.copy2(os.path.join(BIN, "KeloBolt"), uexe)
        subprocess.run([os.path.join(BIN, "kelobolt-admin"), "set-setting", "--dir", upd, "AutoProgramSync", "1"],
                       check=True, stdout=subprocess.DEVNULL)
        missing = started([uexe])
        box = wait_for("the missing-updater message", lambda: alive(missing) and windows(env, "^Friss"))[0]
        assert not windows(env, "ver\\.1120")
        press_return(env, box)
        assert missing.wait(timeout=20) == 0
        assert not os.path.exists(os.path.join(upd, "Data")), "the data module must never be created"

        record = os.path.join(tmp, "updater-args")
        with open(os.path.join(upd, "VavOdedere"), "w") as f:
            f.write("#!/bin/sh\necho \"$@\" > '%s'\n" % record)
        os.chmod(os.path.join(upd, "VavOdedere"), 0o755)
        handed = subprocess.run([uexe], cwd=elsewhere, env=env, timeout=30,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        assert handed.returncode == 0
        wait_for("the updater's start", lambda: os.path.exists(record))
        with open(record) as f:
            assert f.read().strip() == "/M=AUTO /E={cmd}"
        with open(os.path.join(upd, "VavOdedere.cmd"), "rb") as f:
            assert f.read() == uexe.encode() + b"\r\n/vavodedere\r\n"
        assert not os.path.exists(os.path.join(upd, "Data"))

        # The switch, in any case and inside a longer argument, starts the program normally.
        normal = started([uexe, "x/VavOdedere"])
        wait_for("the start line with /vavodedere", lambda: start_lines(upd))
        normal.terminate()
        normal.wait(timeout=20)
    except (AssertionError, subprocess.TimeoutExpired):
        report(env, procs, logs)
        raise
    finally:
        for p in procs:
            if p.poll() is None:
                p.kill()
                p.wait()
        disp.close()
        shutil.rmtree(tmp, ignore_errors=True)
    print("1 passed, 0 failed")


if __name__ == "__main__":
    try:
        main()
    except (AssertionError, subprocess.TimeoutExpired) as e:
        print("FAILED:", e)
        print("0 passed, 1 failed")
        sys.exit(1)
