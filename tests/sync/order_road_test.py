#!/usr/bin/python3
"""The road of an order, end to end, as a shop meets it.

A wholesaler's FTP server on loopback (Debian's pyftpdlib) holds termek.zip and vevo.zip made
by make-sample, a folder for orders and the sync client's settings file. A fresh shop folder
(KeloBolt, the stand-in transfer tool KeloFtp, the stand-in updater VavOdedere, the sync client)
runs on a private X server without a window manager; the test presses the main window's buttons
with xdotool and reads the results from outside: the files with dbfread, the windows' titles
with xdotool.

  1. "Adatok szinkronizálása": KeloFtp fetches both archives, the sync timer reloads the
     products and customers (the product list's title shows every product of termek.dbf), and
     the follow-up run fetches KeloFtpSync.ini and the sync client is started.
  2. An order recorded through the windows ("Megrendelés", "Új - (Ins)", a quantity, "Rögzít
     (F2)", the header editor's OK) and sent with "Küld (F6)": the document lies on the server,
     its megfej.dbf row is sent, the timer consumes the status file, and the order list moves
     the order from "Új" to "Elküldött" (its title counts the rows each filter shows).
  3. "Új verzió keresése": VavOdedere copies Update/ over the program folder and KeloBolt comes
     up again with "/vavodedere".
Every wait has a limit and says what it waited for.
"""
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import dbfread

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from kbtest import PrivateDisplay, wait_for  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
BIN = os.environ.get("KB_BIN_DIR", os.path.join(HERE, "../../build/bin"))
SRC = os.environ.get("KB_SOURCE_DIR", os.path.join(HERE, "../.."))
SERVERS = os.path.join(SRC, "tests/syncclient/ftp_test_servers.py")
ADMIN = os.path.join(BIN, "kelobolt-admin")
PROGRAMS = ["KeloBolt", "KeloFtp", "VavOdedere", "KeloFtpSyncClient"]

# Centres of the main window's buttons (two columns of 250 x 70 at x 16 and 272, rows 72 apart).
BTN_CIKKLISTA = (141, 43)
BTN_MEGRENDELES = (397, 43)
FIRST_PRODUCT_ROW = (200, 157)
# The order list's state filter ("Megr.állapot": Új, Elküldött, Összes).
ORDER_STATE_FILTER = (150, 97)
BTN_SYNC = (141, 115)
BTN_NEW_VERSION = (397, 115)


def admin(*args):
    p = subprocess.run([ADMIN, *args], capture_output=True, timeout=120)
    if p.returncode != 0:
        raise AssertionError("kelobolt-admin %s: %s" % (" ".join(args), p.stderr.decode("utf-8", "replace")))
    return p.stdout.decode("utf-8")


def processes_of(exe):
    """Pids of running processes whose program file is exe, with their arguments."""
    found = {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            if os.readlink("/proc/%s/exe" % pid) != exe:
                continue
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                args = f.read().split(b"\0")[1:-1]
        except OSError:
            continue
        found[int(pid)] = [a.decode("utf-8", "replace") for a in args]
    return found


def stop_pid(pid):
    try:
        os.kill(pid, 15)
    except ProcessLookupError:
        return
    end = time.monotonic() + 10
    while time.monotonic() < end:
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return
        time.sleep(0.1)
    try:
        os.kill(pid, 9)
    except ProcessLookupError:
        pass


class Road:
    def __init__(self):
        self.tmp = tempfile.mkdtemp(prefix="kb-road-")
        self.prog = os.path.join(self.tmp, "prog")
        self.remote = os.path.join(self.tmp, "remote")
        self.wholesale = os.path.join(self.tmp, "wholesale")
        self.elsewhere = os.path.join(self.tmp, "elsewhere")
        self.runtime = os.path.join(self.tmp, "runtime")
        self.home = os.path.join(self.tmp, "home")
        for d in (self.prog, self.elsewhere, self.runtime, self.home, os.path.join(self.remote, "master"),
                  os.path.join(self.remote, "orders"), os.path.join(self.remote, "sync")):
            os.makedirs(d)
        os.chmod(self.runtime, 0o700)
        self.ftpd = None
        self.display = None
        self.app = None
        self.env = None

    def p(self, *parts):
        return os.path.join(self.prog, *parts)

    # ---- peers
    def start_ftp(self):
        portfile = os.path.join(self.tmp, "ftp-port")
        self.ftpd = subprocess.Popen(["/usr/bin/python3", SERVERS, "pyftpd", self.remote, "shop", "titok", portfile,
                                      "--write"])
        wait_for("the FTP server's port", lambda: os.path.exists(portfile), 20)
        with open(portfile) as f:
            self.port = int(f.read())

    def start_x(self):
        self.display = PrivateDisplay()
        self.env = dict(os.environ, DISPLAY=self.display.display, XDG_RUNTIME_DIR=self.runtime, HOME=self.home)
        self.env.pop("QT_QPA_PLATFORM", None)

    def stop(self):
        for exe in PROGRAMS:
            for pid in processes_of(self.p(exe)):
                stop_pid(pid)
        for proc in (self.app, self.ftpd):
            if proc is not None and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(20)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait(20)
        if self.display is not None:
            self.display.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    # ---- the wholesaler's side and the shop's folder
    def lay_out(self):
        admin("make-sample", self.wholesale, "--products", "300", "--seed", "12")
        data = os.path.join(self.wholesale, "Data")
        for name in ("termek.zip", "vevo.zip"):
            shutil.copy(os.path.join(data, name), os.path.join(self.remote, "master", name))
        # The sync client's settings as the wholesaler hands them out: one server, nothing
        # scheduled, so the client only comes up.
        with open(os.path.join(self.remote, "sync", "KeloFtpSync.ini"), "wb") as f:
            f.write(b"[Desktop]\r\nAutoStart=0\r\nRefreshSec=0\r\n")
        for exe in PROGRAMS:
            shutil.copy2(os.path.join(BIN, exe), self.p(exe))
        # The shop was installed with the source, barcode and dictionary tables; the product and
        # customer masters come only through the transfer.
        os.makedirs(self.p("Data"))
        for name in ("ceg.dbf", "vonalkod.dbf", "Szotartetel.dbf"):
            shutil.copy(os.path.join(data, name), self.p("Data", name))
        # The order list opens on new orders; the quantity rules stay out of the way.
        for key, value in (("RendeloID", "BOLT01"), ("DefState", "0"), ("CheckKeszlet", "0"), ("CheckKarton", "0"),
                           ("UseMinRend", "0")):
            admin("set-setting", "--dir", self.prog, key, value)
        for key, value in (("Server", "127.0.0.1"), ("User", "shop"), ("Password", "titok"), ("Port", str(self.port)),
                           ("Passive", "1"), ("Active", "1"), ("IniFilePath", "/sync/"),
                           ("IniFileName", "KeloFtpSync.ini")):
            admin("set-setting", "--dir", self.prog, key, value)
        admin("ftp-settings", "--dir", self.prog, "--server", "127.0.0.1", "--user", "shop", "--password", "titok",
              "--port", str(self.port), "--passive", "1", "--termek", "/master/termek.zip", "--ugyfel",
              "/master/vevo.zip", "--megrend", "/orders")

    # ---- KeloBolt and its windows
    def launch(self):
        self.app = subprocess.Popen([self.p("KeloBolt")], cwd=self.elsewhere, env=self.env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def windows(self, pattern):
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", pattern], env=self.env,
                           capture_output=True, text=True, timeout=30)
        return r.stdout.split()

    def title(self, window):
        r = subprocess.run(["xdotool", "getwindowname", window], env=self.env, capture_output=True, timeout=30)
        return r.stdout.decode("utf-8", "replace").strip()

    def main_window(self):
        return wait_for("KeloBolt's main window", lambda: self.windows(r"ver\.1120"))[0]

    def click(self, window, xy):
        # Without a notification area the sync client shows its window, maybe over this one:
        # bring the window up first, as a user would.
        subprocess.run(["xdotool", "windowraise", window, "mousemove", "--window", window, "--sync", str(xy[0]), str(xy[1]), "click", "1"],
                       env=self.env, check=True, timeout=30)

    def key(self, window, name):
        subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", name], env=self.env, check=True,
                       timeout=30)

    def debug_lines(self):
        try:
            with open(self.p("Data", "debug.txt"), "rb") as f:
                return f.read().decode("cp1250").splitlines()
        except FileNotFoundError:
            return []

    def assert_no_sync_error(self):
        errors = [l for l in self.debug_lines() if "Sync error" in l or "Exception:" in l]
        assert not errors, errors

    def tool_running(self):
        return bool(processes_of(self.p("KeloFtp")))


def synchronise(road):
    main = road.main_window()
    assert not os.path.exists(road.p("Data", "termek.inf")), "no product master before the first transfer"
    road.click(main, BTN_SYNC)
    # KeloFtp leaves a marker beside each archive; the timer reloads and deletes it.
    data = road.p("Data")
    wait_for("termek.dbf and vevo.dbf from the transfer", lambda: os.path.exists(os.path.join(data, "termek.dbf"))
             and os.path.exists(os.path.join(data, "vevo.dbf")))
    wait_for("the timer to consume both download markers",
             lambda: not os.path.exists(os.path.join(data, "termek.zip.ftp"))
             and not os.path.exists(os.path.join(data, "vevo.zip.ftp")))
    for name in ("termek.zip", "vevo.zip"):
        with open(os.path.join(data, name), "rb") as got, open(os.path.join(road.remote, "master", name), "rb") as sent:
            assert got.read() == sent.read(), name
    # The status bar's dates come from these files.
    for name in ("termek", "vevo"):
        with open(os.path.join(data, name + ".inf"), "rb") as f:
            inf = f.read().decode("cp1250")
        assert re.search(r"(?m)^DateTime=\d+[.,]\d+\r?$", inf), inf

    # The follow-up run fetches the sync client's settings; the timer then starts the client.
    wait_for("the sync client's settings from the follow-up run", lambda: os.path.exists(road.p("KeloFtpSync.ini")))
    wait_for("the timer to consume keloftpsync.dat", lambda: not os.path.exists(road.p("keloftpsync.dat")))
    wait_for("the sync client to be started", lambda: processes_of(road.p("KeloFtpSyncClient")))
    with open(road.p("KeloFtpSync.ini"), "rb") as got, open(os.path.join(road.remote, "sync", "KeloFtpSync.ini"),
                                                              "rb") as sent:
        assert got.read() == sent.read()
    road.assert_no_sync_error()

    # The products are in memory: the product list counts every row of termek.dbf.
    products = len(dbfread.DBF(os.path.join(data, "termek.dbf"), encoding="cp1250", load=True).records)
    assert products == 300, products
    road.click(main, BTN_CIKKLISTA)
    listing = wait_for("the product list", lambda: road.windows(r"^Cikklista \["))[0]
    title = road.title(listing)
    assert title == "Cikklista [%d tétel]" % products, title
    # Esc asks "Biztosan kilép?" under the caption "Kilépés"; Enter answers OK.
    road.key(listing, "Escape")
    confirm = wait_for("the exit question", lambda: road.windows("^Kilépés$"), 30)[0]
    road.key(confirm, "Return")
    wait_for("the product list to close", lambda: not road.windows(r"^Cikklista \["), 30)


def record_and_send(road):
    """Through the windows: "Megrendelés", "Új - (Ins)", a quantity, "Rögzít (F2)", the header
    editor's OK, then "Küld (F6)" in the order list; the order list shows new orders only, so
    the sent order leaves it when the timer applies the tool's status file."""
    data = road.p("Data")
    main = road.main_window()
    road.click(main, BTN_MEGRENDELES)
    orders = wait_for("the order list", lambda: road.windows(r"^Megrendelés lista \["))[0]
    assert road.title(orders) == "Megrendelés lista [0 tétel]", road.title(orders)
    road.key(orders, "Insert")
    items = wait_for("the product list in order mode", lambda: road.windows(r"^Megrendelés tételei \["))[0]
    road.click(items, FIRST_PRODUCT_ROW)
    road.key(items, "Return")
    quantity = wait_for("the quantity dialog", lambda: road.windows("^Mennyiség"), 30)[0]
    road.key(quantity, "3")
    road.key(quantity, "Return")
    wait_for("the quantity dialog to close", lambda: not road.windows("^Mennyiség"), 30)
    road.key(items, "F2")
    editor = wait_for("the order header editor", lambda: road.windows("^Megrendelés$"), 30)[0]
    road.key(editor, "F2")
    message = wait_for("the message of the recorded order",
                       lambda: [w for w in road.windows("^Megrendelés$") if w != editor], 30)[0]
    road.key(message, "Return")
    wait_for("the product list to close", lambda: not road.windows(r"^Megrendelés tételei \["), 30)
    wait_for("the new order in the order list", lambda: road.title(orders) == "Megrendelés lista [1 tétel]", 30)

    rows = list(dbfread.DBF(os.path.join(data, "megfej.dbf"), encoding="cp1250"))
    assert len(rows) == 1 and rows[0]["STATE"] == 0 and rows[0]["ELKULDVE"] is None, rows
    number = rows[0]["BIZSORSZAM"]
    document = os.path.join(data, "Tetel", number + ".mgr")
    assert os.path.exists(document), document

    road.key(orders, "F6")
    remote = os.path.join(road.remote, "orders", number + ".mgr")
    wait_for("the document on the server", lambda: os.path.exists(remote))
    wait_for("the transfer tool to end", lambda: not road.tool_running())
    with open(remote, "rb") as got, open(document, "rb") as sent:
        assert got.read() == sent.read(), "the document on the server differs from the recorded one"
    assert os.listdir(os.path.join(road.remote, "orders")) == [number + ".mgr"], os.listdir(
        os.path.join(road.remote, "orders"))
    assert os.listdir(road.p("Ftp", "Send")) == [], os.listdir(road.p("Ftp", "Send"))
    row = {r["BIZSORSZAM"]: r for r in dbfread.DBF(os.path.join(data, "megfej.dbf"), encoding="cp1250")}[number]
    assert row["STATE"] == 1 and row["ELKULDVE"] == datetime.date.today(), row
    # The in-memory row is sent: the list of new orders is empty. Two ticks are four seconds; the
    # limit leaves room for a loaded machine.
    wait_for("the timer to consume the status file", lambda: os.listdir(os.path.join(data, "Sync")) == [], 20)
    wait_for("the sent order to leave the list of new orders",
             lambda: road.title(orders) == "Megrendelés lista [0 tétel]", 20)
    road.assert_no_sync_error()
    # "Elküldött" in the state filter shows it.
    road.click(orders, ORDER_STATE_FILTER)  # opens the drop-down list
    road.key(orders, "Down")
    road.key(orders, "Return")
    wait_for("the sent order under \"Elküldött\"", lambda: road.title(orders) == "Megrendelés lista [1 tétel]", 20)
    road.key(orders, "Escape")
    confirm = wait_for("the exit question", lambda: road.windows("^Kilépés$"), 30)[0]
    road.key(confirm, "Return")
    wait_for("the order list to close", lambda: not road.windows(r"^Megrendelés lista \["), 30)


def upgrade(road):
    update = road.p("Update")
    os.makedirs(update)
    shutil.copy2(os.path.join(BIN, "KeloBolt"), os.path.join(update, "KeloBolt"))
    with open(os.path.join(update, "weblink.txt"), "wb") as f:
        f.write(b"Uj verzio;https://example.com/\r\n")
    starts = len([l for l in road.debug_lines() if l.endswith("] start ")])
    road.click(road.main_window(), BTN_NEW_VERSION)
    wait_for("KeloBolt to end for the updater", lambda: road.app.poll() is not None, 30)
    with open(road.p("VavOdedere.cmd"), "rb") as f:
        assert f.read() == road.p("KeloBolt").encode() + b"\r\n/vavodedere\r\n"
    again = wait_for("KeloBolt started again by the updater",
                     lambda: [pid for pid, args in processes_of(road.p("KeloBolt")).items() if args == ["/vavodedere"]])
    assert os.path.exists(road.p("weblink.txt")), "Update/ was not copied over the program folder"
    wait_for("the start line of the second run",
             lambda: len([l for l in road.debug_lines() if l.endswith("] start ")]) == starts + 1)
    road.main_window()
    for pid in again:
        stop_pid(pid)


def main():
    road = Road()
    try:
        road.start_ftp()
        road.lay_out()
        road.start_x()
        road.launch()
        synchronise(road)
        record_and_send(road)
        upgrade(road)
    finally:
        road.stop()
    print("1 passed, 0 failed")


if __name__ == "__main__":
    try:
        main()
    except (AssertionError, subprocess.TimeoutExpired, subprocess.CalledProcessError) as e:
        print("FAILED:", e)
        print("0 passed, 1 failed")
        sys.exit(1)
