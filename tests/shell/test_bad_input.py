"""Bad input that a fuzzer cannot reach, met by the real programs: damaged settings files of every
kind, a program folder the user may not write, a full disk, a Data folder that is a file, a
product table whose header claims 2 GB and one of a million rows. KeloBolt runs on a private X
server (Xvfb) with a private HOME; kelobolt-admin and the sync client (its window and
keloftpsync-run) where they read the same files. Each case must end in a clear Hungarian message
or a logged reason: no crash, no hang (every wait has a limit), nothing lost.

Cases that need root (another user, a small tmpfs) say so and are counted as not run when the
test is not root. The table of what was tried and what each gave is printed at the end."""
import os
import pwd
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from kbtest import PrivateDisplay, wait_for  # noqa: E402

BIN = os.environ.get("KB_BIN_DIR", "build/bin")
ADMIN = os.path.join(BIN, "kelobolt-admin")
NOBODY = 65534
MAIN = "ver.1120"
# Windows that are not messages: the splash (no title of its own) and the wait window.
NOT_MESSAGES = {"KeloBolt", "Frissítés", ""}
ROWS = []  # (what was tried, what it gave)
NOT_RUN = []


def garbage(n):
    return bytes((i * 131 + 17 + (i >> 7)) % 256 for i in range(n))


def as_nobody(cmd):
    return ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups"] + cmd


def chown_tree(path):
    for root, dirs, files in os.walk(path):
        os.chown(root, NOBODY, NOBODY)
        for n in dirs + files:
            os.lchown(os.path.join(root, n), NOBODY, NOBODY)


# ---------------------------------------------------------------- files

def dbf_bytes(fields, rows, count=None):
    """A dBase III table in code page 1250; count overrides the header's record count."""
    reclen = 1 + sum(f[2] for f in fields)
    header = bytearray(struct.pack("<BBBBIHH", 3, 126, 1, 1, len(rows) if count is None else count,
                                   32 + 32 * len(fields) + 1, reclen) + b"\0" * 17 + b"\xc8" + b"\0\0")
    for name, typ, length, dec in fields:
        header += name.encode().ljust(11, b"\0") + typ.encode() + b"\0" * 4 + bytes([length, dec]) + b"\0" * 14
    header += b"\r"
    return bytes(header) + b"".join(rows) + b"\x1a"


PRODUCT_FIELDS = [("KOD", "C", 12, 0), ("NEV", "C", 40, 0), ("DBNEAR", "N", 12, 2), ("DBBEAR", "N", 12, 2),
                  ("AFA_KULCS", "N", 6, 2), ("CEGKOD", "C", 6, 0), ("CEGNEV", "C", 20, 0)]


def product_row(i):
    return (b" " + b"K%011d" % i + ("Termék %d" % i).encode("cp1250").ljust(40) + b"%12.2f" % (100 + i % 997)
            + b"%12.2f" % ((100 + i % 997) * 1.27) + b"%6.2f" % 27 + b"C01   " + "Központi raktár".encode("cp1250").ljust(20))


def write_products(prog, rows, count=None):
    with open(os.path.join(prog, "Data", "termek.dbf"), "wb") as f:
        if count is None and rows > 1000:
            f.write(dbf_bytes(PRODUCT_FIELDS, [], rows)[:-1])
            for start in range(0, rows, 50000):
                f.write(b"".join(product_row(i) for i in range(start, min(rows, start + 50000))))
            f.write(b"\x1a")
        else:
            f.write(dbf_bytes(PRODUCT_FIELDS, [product_row(i) for i in range(rows)], count))


MAIN_INI = ("; a bolt beállításai – Győr\r\n[Main]\r\nArhivNap=45\r\n[User]\r\nPicWidth=300\r\n"
            "[FTPSync]\r\nServer=ftp.győr.hu\r\nPort=2121\r\n").encode("cp1250")
FTP_INI = b"[FTP]\r\nServer=127.0.0.1\r\nPort=2121\r\n[KeloFtp]\r\nSajat=1\r\n"
SYNC_INI = b"[Desktop]\r\nRefreshSec=0\r\n[FtpItem1]\r\nServer=127.0.0.1\r\nActive=0\r\nDirCount=0\r\n"


def damage(kind, good):
    """The bytes (or folder/permission) of a damaged settings file; None = a folder."""
    return {
        "empty": b"",
        "binary garbage": garbage(6000),
        "cut in half": good[:len(good) // 2],
        "code page 852": good.decode("cp1250").encode("cp852", "replace"),
        "UTF-8 without BOM": good.decode("cp1250").encode("utf-8"),
        "huge (6 MB)": good + b"; " + b"x" * (6 << 20) + b"\r\n",
    }.get(kind)


KINDS = ["empty", "binary garbage", "cut in half", "code page 852", "UTF-8 without BOM", "huge (6 MB)",
         "a folder in its place", "unreadable"]


def put(path, kind, good):
    if kind == "a folder in its place":
        os.makedirs(path)
        return None
    data = good if kind == "unreadable" else damage(kind, good)
    with open(path, "wb") as f:
        f.write(data)
    if kind == "unreadable":
        os.chmod(path, 0o200)  # write-only: the unprivileged user can write it but not read it
    return data


def same_file(path, data):
    if data is None:
        return os.path.isdir(path)
    with open(path, "rb") as f:
        return f.read() == data


# ---------------------------------------------------------------- the window

class Display(PrivateDisplay):
    def windows(self, env):
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], env=env, capture_output=True,
                           text=True, timeout=30)
        out = []
        for w in r.stdout.split():
            n = subprocess.run(["xdotool", "getwindowname", w], env=env, capture_output=True, text=True, timeout=30)
            if n.returncode == 0:
                out.append((w, n.stdout.strip()))
        return out

    def key(self, env, window, key):
        subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", key], env=env, timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def debug_log(prog):
    for data in ("Data", "DATA"):
        try:
            with open(os.path.join(prog, data, "debug.txt"), "rb") as f:
                return f.read().decode("cp1250")
        except (FileNotFoundError, NotADirectoryError, PermissionError):
            pass
    return ""


def start_seen(prog, err_path, starts_before, any_message=False):
    """A new "start" line in the log, or the program's word on stderr that the log cannot be
    written (with any_message, any message of the program there)."""
    with open(err_path, "rb") as f:
        said = f.read().decode(errors="replace")
    if "a hibanapló nem írható" in said or (any_message and "KeloBolt: " in said):
        return True
    return debug_log(prog).count("] start ") > starts_before


def run_window(disp, work, prog, user=False, then=None, limit=120):
    """Starts KeloBolt, answers start-up messages (Enter; Esc for the FTP settings) until the main
    window shows, runs then(env) if given, ends the program. Answers (messages, stderr, log)."""
    home = os.path.join(work, "home")
    runtime = os.path.join(work, "runtime")
    for d in (home, runtime):
        os.makedirs(d, exist_ok=True)
        os.chmod(d, 0o700)
        if user:
            os.chown(d, NOBODY, NOBODY)
    env = dict(os.environ, DISPLAY=disp.display, HOME=home, XDG_RUNTIME_DIR=runtime)
    env.pop("QT_QPA_PLATFORM", None)
    cmd = [os.path.join(prog, "KeloBolt")]
    starts_before = debug_log(prog).count("] start ")
    err_path = os.path.join(work, "stderr.txt")
    with open(err_path, "wb") as err:
        p = subprocess.Popen(as_nobody(cmd) if user else cmd, cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=err)
    seen = []
    try:
        def main_window_shown():
            if p.poll() is not None:
                with open(err_path, "rb") as f:
                    tail = f.read().decode(errors="replace")[-1500:]
                raise AssertionError("KeloBolt ended at start (exit %s) after %s: %s" % (p.returncode, seen, tail))
            for w, name in disp.windows(env):
                if MAIN in name:
                    return True
                if name not in NOT_MESSAGES:
                    seen.append(name)
                    disp.key(env, w, "Escape" if name.startswith("FTP be") else "Return")
            return False
        wait_for("the main window", main_window_shown, limit, step=0.1)
        # The products, the layouts and the "start" line come once the main window has painted:
        # give them up to a minute (a program that cannot write its log says so on stderr); a
        # case that must see the line checks it itself.
        wait_for("the start line", lambda: p.poll() is not None or start_seen(prog, err_path, starts_before, True),
                 60, step=0.1, fail=False)
        if then:
            then(env)
        assert p.poll() is None, "KeloBolt ended (exit %s)" % p.returncode
    finally:
        if p.poll() is None:
            p.terminate()
            try:
                p.wait(timeout=30)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
    with open(err_path, "rb") as f:
        stderr = f.read().decode(errors="replace")
    # Terminated by us, never by a crash of its own.
    assert p.returncode in (-15, 0), (p.returncode, stderr)
    return seen, stderr, debug_log(prog)


def new_prog(work, ftp_ini=True):
    prog = os.path.join(work, "prog")
    os.makedirs(os.path.join(prog, "Data"))
    shutil.copy2(os.path.join(BIN, "KeloBolt"), os.path.join(prog, "KeloBolt"))
    if ftp_ini:
        with open(os.path.join(prog, "KeloFtp.ini"), "wb") as f:
            f.write(FTP_INI)
    return prog


def admin(args, user=False):
    cmd = [ADMIN] + args
    r = subprocess.run(as_nobody(cmd) if user else cmd, capture_output=True, timeout=120)
    return r.returncode, r.stdout.decode(errors="replace"), r.stderr.decode(errors="replace")


def last_line(text):
    lines = [l.strip() for l in text.splitlines() if l.strip()]
    return lines[-1] if lines else ""


def shown(seen, log, extra=""):
    parts = []
    if seen:
        parts.append("message " + " + ".join('"%s"' % s for s in seen))
    logged = [l.split("] ", 1)[-1].strip() for l in log.splitlines() if " start " not in l + " " and l.strip()]
    if logged:
        parts.append("log: " + " | ".join(logged))
    if extra:
        parts.append(extra)
    return "; ".join(parts) if parts else "starts normally, defaults where the file gave none"


# ---------------------------------------------------------------- cases

def settings_cases(disp, root):
    """KeloBoltiRendelo.ini, KeloFtp.ini and Data/grids.ini, every kind of damage, in the window;
    the two INI files also through kelobolt-admin's writers (which must refuse, not overwrite)."""
    is_root = os.geteuid() == 0
    for target, good in (("KeloBoltiRendelo.ini", MAIN_INI), ("KeloFtp.ini", FTP_INI), ("Data/grids.ini", None)):
        for kind in KINDS:
            if kind == "unreadable" and not is_root:
                NOT_RUN.append("%s %s: needs root to run as another user" % (target, kind))
                continue
            work = tempfile.mkdtemp(dir=root)
            os.chmod(work, 0o755)
            prog = new_prog(work, ftp_ini=target != "KeloFtp.ini")
            if good is None:
                # A layout file as the program writes it: start once, open nothing, the file is
                # written by the first layout save; a hand-made one serves as well.
                good = b"[FEJLEC]\r\nFORMNAME=frmCikkLista\r\n"
            data = put(os.path.join(prog, target), kind, good)
            user = kind == "unreadable"
            if user:
                chown_tree(work)
            seen, stderr, log = run_window(disp, work, prog, user=user)
            what = "%s: %s" % (target, kind)
            unreadable = kind in ("huge (6 MB)", "a folder in its place", "unreadable")
            if target.endswith(".ini") and not target.startswith("Data"):
                expect = (["FTP beállítás"] if target == "KeloFtp.ini" and kind == "a folder in its place" else [])
                expect += ["Beállítások"] if unreadable else []
                assert seen == expect, (what, seen, log)
                if unreadable:
                    assert "Beállítási fájl: " + os.path.join(prog, target) in log, (what, log)
                # The writers refuse a file they could not read; a readable one keeps its other lines.
                if target == "KeloFtp.ini":
                    rc, out, err = admin(["ftp-settings", "--dir", prog, "--server", "uj.szerver"], user=user)
                else:
                    rc, out, err = admin(["set-setting", "--dir", prog, "ArhivNap", "30"], user=user)
                if unreadable:
                    assert rc == 1 and same_file(os.path.join(prog, target), data), (what, rc, err)
                    extra = "admin write refused: " + last_line(err)
                else:
                    assert rc == 0, (what, rc, err)
                    extra = "admin write ok"
                    if kind in ("cut in half", "code page 852", "UTF-8 without BOM"):
                        with open(os.path.join(prog, target), "rb") as f:
                            after = f.read()
                        # Only the written key changed: every other line is still there, byte for byte.
                        # (A file cut between CR and LF gets its last line end made whole.) A UTF-8
                        # file is read as UTF-8 and saved in code page 1250: its lines are then
                        # those of the code page 1250 original.
                        utf8 = kind == "UTF-8 without BOM"
                        before = [l.rstrip(b"\r") for l in (good if utf8 else data).split(b"\r\n")
                                  if l and not l.startswith((b"ArhivNap", b"Server="))]
                        lines = after.split(b"\r\n")
                        assert all(l in lines for l in before), (what, before, lines)
                        extra += (", read as UTF-8, saved in code page 1250 with every other line" if utf8
                                  else ", other lines kept byte for byte")
            else:
                assert seen == [], (what, seen)
                if kind in ("a folder in its place", "unreadable"):
                    assert "Az oszlopbeállítások fájlja nem olvasható" in log, (what, log)
                assert same_file(os.path.join(prog, target), data), what
                extra = "file untouched"
            ROWS.append((what + " (KeloBolt)", shown(seen, log, extra)))
            shutil.rmtree(work, ignore_errors=True)
            good = None if target == "Data/grids.ini" else good


def sync_client_cases(disp, root):
    """The sync client's KeloFtpSync.ini: the console runner for every kind, the tray program
    for the kinds it refuses (its message box, exit 1, a line in its log)."""
    is_root = os.geteuid() == 0
    for kind in KINDS:
        if kind == "unreadable" and not is_root:
            NOT_RUN.append("KeloFtpSync.ini %s: needs root" % kind)
            continue
        work = tempfile.mkdtemp(dir=root)
        os.chmod(work, 0o755)
        prog = os.path.join(work, "prog")
        os.makedirs(prog)
        for exe in ("KeloFtpSyncClient", "keloftpsync-run"):
            shutil.copy2(os.path.join(BIN, exe), os.path.join(prog, exe))
        data = put(os.path.join(prog, "KeloFtpSync.ini"), kind, SYNC_INI)
        user = kind == "unreadable"
        if user:
            chown_tree(work)
        cmd = [os.path.join(prog, "keloftpsync-run")]
        r = subprocess.run(as_nobody(cmd) if user else cmd, capture_output=True, timeout=120, cwd=work)
        refused = kind in ("huge (6 MB)", "a folder in its place", "unreadable")
        out = r.stdout.decode(errors="replace")
        what = "KeloFtpSync.ini: %s" % kind
        if refused:
            assert r.returncode == 1 and "A beállítási fájl nem olvasható: KeloFtpSync.ini (" in out, (what, r)
            env = dict(os.environ, DISPLAY=disp.display, HOME=work, XDG_RUNTIME_DIR=work)
            env.pop("QT_QPA_PLATFORM", None)
            cmd = [os.path.join(prog, "KeloFtpSyncClient")]
            p = subprocess.Popen(as_nobody(cmd) if user else cmd, env=env, cwd=work,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                box = wait_for("the sync client's message",
                               lambda: [w for w, n in disp.windows(env) if n == "KeloFtpSyncClient - KeloSoft"], 60,
                               step=0.1)[0]
                disp.key(env, box, "Return")
                assert p.wait(timeout=30) == 1, what
            finally:
                if p.poll() is None:
                    p.kill()
                    p.wait()
            gives = 'message "KeloFtpSyncClient - KeloSoft", exit 1; log: ' + last_line(out)
        else:
            assert r.returncode == 0, (what, r)
            gives = "runs with what it could read (no active item: nothing done)"
        assert same_file(os.path.join(prog, "KeloFtpSync.ini"), data), what
        ROWS.append((what + " (sync client)", gives))
        shutil.rmtree(work, ignore_errors=True)


def folder_cases(disp, root):
    # A Data folder that is a file.
    work = tempfile.mkdtemp(dir=root)
    prog = new_prog(work)
    os.rmdir(os.path.join(prog, "Data"))
    with open(os.path.join(prog, "Data"), "wb") as f:
        f.write(b"not a folder")
    seen, stderr, log = run_window(disp, work, prog)
    assert seen == ["Adatmappa"], seen
    assert "a mappa helyén egy fájl van" in stderr, stderr
    with open(os.path.join(prog, "Data"), "rb") as f:
        assert f.read() == b"not a folder"
    ROWS.append(("Data is a file (KeloBolt)", 'message "Adatmappa"; stderr: ' + last_line(stderr)))
    ltr = os.path.join(work, "x.ltr")
    with open(ltr, "wb") as f:
        f.write(b"5990001112223;1\r\n")
    rc, out, err = admin(["order-import", prog, ltr])
    assert rc == 1 and err.strip(), (rc, err)
    ROWS.append(("Data is a file (kelobolt-admin order-import)", "exit 1: " + last_line(err)))
    shutil.rmtree(work, ignore_errors=True)

    if os.geteuid() != 0:
        NOT_RUN.append("program folder without write permission: needs root to run as another user")
        return
    # A program folder the user may not write (root's, mode 755), as an unprivileged user.
    work = tempfile.mkdtemp(dir=root)
    os.chmod(work, 0o755)
    prog = new_prog(work)
    os.rmdir(os.path.join(prog, "Data"))
    seen, stderr, log = run_window(disp, work, prog, user=True)
    assert seen == ["Adatmappa"], seen
    assert "nincs írási jog ebben a mappában: " + prog in stderr, stderr
    assert sorted(os.listdir(prog)) == ["KeloBolt", "KeloFtp.ini"], os.listdir(prog)
    ROWS.append(("program folder not writable, no Data yet (KeloBolt as nobody)", 'message "Adatmappa"; stderr: ' + last_line(stderr)))
    # Data present and writable, the program folder itself not: settings writes are refused
    # and the settings file stays.
    for d in ("Data/Tetel/Arhiv", "Data/Pic", "Data/Sync", "Ftp/Send", "ArchivData"):
        os.makedirs(os.path.join(prog, d))
    for d in ("Data", "Ftp", "ArchivData"):
        chown_tree(os.path.join(prog, d))
    with open(os.path.join(prog, "KeloBoltiRendelo.ini"), "wb") as f:
        f.write(MAIN_INI)
    seen, stderr, log = run_window(disp, work, prog, user=True)
    assert seen == [], ("writable folders in a read-only program folder", seen, stderr)
    rc, out, err = admin(["set-setting", "--dir", prog, "ArhivNap", "30"], user=True)
    assert rc == 1 and same_file(os.path.join(prog, "KeloBoltiRendelo.ini"), MAIN_INI), (rc, err)
    rc2, out2, err2 = admin(["ftp-settings", "--dir", prog, "--server", "uj"], user=True)
    assert rc2 == 1 and same_file(os.path.join(prog, "KeloFtp.ini"), FTP_INI), (rc2, err2)
    ROWS.append(("program folder not writable, its folders writable (KeloBolt, kelobolt-admin as nobody)",
                 "starts normally; set-setting exit 1: %s; ftp-settings exit 1: %s" % (last_line(err), last_line(err2))))
    shutil.rmtree(work, ignore_errors=True)


def full_disk_case(disp, root):
    if os.geteuid() != 0:
        NOT_RUN.append("full disk: needs root to mount a tmpfs")
        return
    work = tempfile.mkdtemp(dir=root)
    mnt = os.path.join(work, "disk")
    os.makedirs(mnt)
    exe_size = os.path.getsize(os.path.join(BIN, "KeloBolt"))
    size_kb = exe_size // 1024 + 2048
    r = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%dk" % size_kb, "tmpfs", mnt], capture_output=True, timeout=30)
    if r.returncode != 0:
        NOT_RUN.append("full disk: mount -t tmpfs refused (%s)" % r.stderr.decode().strip())
        return
    try:
        prog = new_prog(mnt)
        rc, out, err = admin(["make-sample", prog, "--products", "60", "--seed", "3"])
        assert rc == 0, err
        for k, v in (("RendeloID", "BOLT07"), ("UseUgyfelKod", "0"), ("DefUgynokKod", "U07"), ("CheckKeszlet", "0")):
            assert admin(["set-setting", "--dir", prog, k, v])[0] == 0
        # A first start on the roomy disk makes the order tables; one order is recorded.
        run_window(disp, work, prog)
        import dbfread
        codes = [r["VONALKOD"] for r in dbfread.DBF(os.path.join(prog, "Data", "vonalkod.dbf"), encoding="cp1250")][:3]
        ltr = os.path.join(work, "x.ltr")
        with open(ltr, "wb") as f:
            f.write("".join("%d;%s;x;y;%d\r\n" % (i, c, 2 + i) for i, c in enumerate(codes)).encode("cp1250"))
        rc, out, err = admin(["order-import", prog, ltr])
        assert rc == 0, err
        tetel = sorted(os.listdir(os.path.join(prog, "Data", "Tetel")))
        snapshot = {}
        for name in ("megfej.dbf", "sorszam.dbf"):
            with open(os.path.join(prog, "Data", name), "rb") as f:
                snapshot[name] = f.read()
        with open(os.path.join(prog, "KeloBoltiRendelo.ini"), "rb") as f:
            ini_before = f.read()
        # Fill the disk to the last byte.
        fd = os.open(os.path.join(mnt, "filler"), os.O_WRONLY | os.O_CREAT, 0o644)
        try:
            for chunk in (1 << 16, 1):
                try:
                    while True:
                        os.write(fd, b"\0" * chunk)
                except OSError:
                    pass
        finally:
            os.close(fd)
        starts_before = debug_log(prog).count("] start ")

        def started(env):
            # The start line is written once the main window has painted and the data is in.
            wait_for("the start line in the log or the message that the log cannot be written",
                     lambda: start_seen(prog, os.path.join(work, "stderr.txt"), starts_before), 120, step=0.1)
        seen, stderr, log = run_window(disp, work, prog, then=started)
        assert seen == [], seen
        # A line that still fits in the log file's last block is written; one that does not is
        # reported on standard error. Either way the program runs.
        logged = log.count("] start ") > starts_before
        assert logged or "a hibanapló nem írható" in stderr, stderr
        window = "KeloBolt starts, " + ("its start line still fits in the log's last block" if logged else "stderr: " + last_line(stderr))
        # Orders on the full disk: recorded whole, or refused with a message; never half.
        results = []
        for attempt in range(3):
            rc, out, err = admin(["order-import", prog, ltr])
            assert rc in (0, 1) and (rc == 0 or err.strip()), (rc, out, err)
            results.append("exit 0" if rc == 0 else "exit 1: " + last_line(err))
        rows = list(dbfread.DBF(os.path.join(prog, "Data", "megfej.dbf"), load=True).records)
        numbers = [r["BIZSORSZAM"] for r in rows]
        assert len(numbers) == len(set(numbers)), numbers
        docs = {d.lower() for d in os.listdir(os.path.join(prog, "Data", "Tetel"))}
        # dbfread reads up to the end marker: a header record cut at the end of the disk must not
        # show there as an order without its document.
        orphans = [n for n in numbers if (n + ".mgr").lower() not in docs]
        assert not orphans, ("header rows without a document", orphans)
        serial = list(dbfread.DBF(os.path.join(prog, "Data", "sorszam.dbf"), load=True).records)
        with open(os.path.join(work, "before.dbf"), "wb") as f:
            f.write(snapshot["sorszam.dbf"])
        serial_before = list(dbfread.DBF(os.path.join(work, "before.dbf"), load=True).records)
        assert all(a["SORSZAM"] >= b["SORSZAM"] for a, b in zip(serial, serial_before)), (serial, serial_before)
        rc2, out2, err2 = admin(["set-setting", "--dir", prog, "ArhivNap", "30"])
        with open(os.path.join(prog, "KeloBoltiRendelo.ini"), "rb") as f:
            ini_after = f.read()
        assert (rc2 == 1 and ini_after == ini_before) or (rc2 == 0 and b"ArhivNap=30" in ini_after), (rc2, err2, ini_after)
        ROWS.append(("full disk (tmpfs filled to the last byte)",
                     "%s; order-import x3: %s; %d header rows, no number twice, serials never back, every row "
                     "with its document; set-setting %s" % (window, ", ".join(results), len(rows),
                                         "exit 1: " + last_line(err2) + ", file unchanged" if rc2 else "exit 0 (fits)")))
    finally:
        subprocess.run(["umount", mnt], timeout=60)


def product_table_cases(disp, root):
    # A header that claims 2 GB of records on a small file: the complete records load.
    work = tempfile.mkdtemp(dir=root)
    prog = new_prog(work)
    reclen = 1 + sum(f[2] for f in PRODUCT_FIELDS)
    claim = (2 << 30) // reclen + 1
    write_products(prog, 3, count=claim)
    with open(os.path.join(prog, "Data", "termek.dbf"), "rb") as f:
        before = f.read()
    seen, stderr, log = run_window(disp, work, prog)
    assert seen == [], seen
    assert "termek.dbf" in log and "3" in log, log
    rc, out, err = admin(["dbf-dump", os.path.join(prog, "Data", "termek.dbf")])
    assert rc == 0 and len(out.splitlines()) == 3, (rc, out, err)
    with open(os.path.join(prog, "Data", "termek.dbf"), "rb") as f:
        assert f.read() == before, "the product table must not be changed by reading it"
    ROWS.append(("termek.dbf header claims %d records (2 GB) on a 3-record file" % claim, shown(seen, log, "dbf-dump: 3 rows")))
    shutil.rmtree(work, ignore_errors=True)

    # A million products: the program starts within its memory and the product list opens.
    work = tempfile.mkdtemp(dir=root)
    prog = new_prog(work)
    write_products(prog, 1000000)
    # The product list opens only beside the downloaded archive.
    import zipfile
    with zipfile.ZipFile(os.path.join(prog, "Data", "termek.zip"), "w") as z:
        z.writestr("termek.inf", "")

    def open_list(env):
        main = [w for w, n in disp.windows(env) if MAIN in n][0]
        disp.key(env, main, "Return")  # the first button, "Cikklista", has the focus
        def listed():
            names = [n for w, n in disp.windows(env)]
            assert "Cikktörzs" not in names, names  # "Hiányzik a termek.dbf fájl!"
            return [n for n in names if n.startswith("Cikklista [1000000")]
        wait_for("the product list of a million rows", listed, 300, step=0.1)
        ROWS.append(("termek.dbf with 1,000,000 rows", 'starts; "Cikklista [1000000 tétel]" opens'))

    run_window(disp, work, prog, then=open_list, limit=300)
    shutil.rmtree(work, ignore_errors=True)


def main():
    root = tempfile.mkdtemp(prefix="kbbad-")
    os.chmod(root, 0o755)
    disp = Display()
    only = os.environ.get("KB_BAD_ONLY", "")  # while working on one group: its function's name
    try:
        for group in (folder_cases, product_table_cases, full_disk_case, settings_cases, sync_client_cases):
            if not only or group.__name__ == only:
                group(disp, root)
    finally:
        disp.close()
        shutil.rmtree(root, ignore_errors=True)
    print("| what was tried | what it gives |")
    print("|---|---|")
    for what, gives in ROWS:
        print("| %s | %s |" % (what, gives.replace("|", "/")))
    for n in NOT_RUN:
        print("not run:", n)
    print("%d passed, 0 failed" % len(ROWS))


if __name__ == "__main__":
    try:
        main()
    except (AssertionError, subprocess.TimeoutExpired) as e:
        import traceback
        traceback.print_exc(file=sys.stdout)
        print("FAILED:", e)
        print("0 passed, 1 failed")
        sys.exit(1)
