#!/usr/bin/python3
"""The stand-ins of the outside programs, end to end.

KeloFtp runs in a temporary program folder against pyftpdlib on loopback; megfej.dbf is made
by the project's DBF engine (standins-test-helper) and read back with dbfread. VavOdedere's
chain is driven by the helper acting as KeloBolt (the project's StartUpgrade).
"""
import datetime
import io
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from kbtest import wait_for  # noqa: E402

import dbfread

BIN = os.environ.get("KB_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
SRC = os.environ.get("KB_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "../.."))
SERVERS = os.path.join(SRC, "tests/syncclient/ftp_test_servers.py")
HELPER = os.path.join(BIN, "standins-test-helper")


class FtpServer:
    def __init__(self, root, *options, user="shop", password="titok"):
        self.dir = tempfile.mkdtemp(prefix="kb-ftpd-")
        portfile = os.path.join(self.dir, "port")
        self.proc = subprocess.Popen(["/usr/bin/python3", SERVERS, "pyftpd", root, user, password, portfile] + list(options))
        wait_for("the FTP server's port", lambda: os.path.exists(portfile), 15)
        with open(portfile) as f:
            self.port = int(f.read())

    def stop(self, sig=signal.SIGTERM):
        if self.proc.poll() is None:
            self.proc.send_signal(sig)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(10)
        shutil.rmtree(self.dir, ignore_errors=True)


def encrypt_ftp(value):
    out = subprocess.run([os.path.join(BIN, "kelobolt-admin"), "encrypt", "--key", "ftp", value], capture_output=True,
                         check=True)
    return out.stdout.decode().strip()


def make_zip(members):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in members.items():
            z.writestr(zipfile.ZipInfo(name, (2026, 3, 1, 10, 0, 0)), data)
    return buf.getvalue()


class Standins(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="kb-standins-")
        self.prog = os.path.join(self.tmp, "prog")
        self.remote = os.path.join(self.tmp, "remote")
        for d in ("prog/Data/Sync", "prog/Ftp/Send", "remote/master", "remote/orders", "remote/sync"):
            os.makedirs(os.path.join(self.tmp, d))
        shutil.copy(os.path.join(BIN, "KeloFtp"), self.prog)
        self.servers = []

    def tearDown(self):
        for s in self.servers:
            s.stop()
        shutil.rmtree(self.tmp, ignore_errors=True)

    # ---- helpers
    def server(self, *options):
        s = FtpServer(self.remote, "--write", *options)
        self.servers.append(s)
        return s

    def p(self, *parts):
        return os.path.join(self.prog, *parts)

    def write(self, rel, data):
        path = self.p(rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode("cp1250"))

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def connection_ini(self, server, password="titok", name="KeloFtp.ini", extra=""):
        self.write(name, "[FTP]\r\nServer=127.0.0.1\r\nUser=shop\r\nPassword=%s\r\nPort=%d\r\nPassive=1\r\n%s"
                   % (encrypt_ftp(password), server.port, extra))

    def certificates(self):
        """A certification authority and a server certificate it signed for 127.0.0.1, made by
        openssl; answers the folder and the SHA-256 of the server's public key in hex."""
        d = os.path.join(self.tmp, "certs")
        os.makedirs(d)
        ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]

        def openssl(*args, **kw):
            return subprocess.run(["openssl"] + list(args), cwd=d, check=True, capture_output=True, timeout=60, **kw).stdout

        openssl("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "3", "-subj", "/CN=Nagyker CA")
        openssl("req", *ec, "-keyout", "srv.key", "-out", "srv.csr", "-subj", "/CN=127.0.0.1")
        with open(os.path.join(d, "ext"), "w") as f:
            f.write("subjectAltName=IP:127.0.0.1\n")
        openssl("x509", "-req", "-in", "srv.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out", "srv.crt",
                "-days", "3", "-extfile", "ext")
        with open(os.path.join(d, "srv.pem"), "wb") as f:
            f.write(self.read(os.path.join(d, "srv.crt")) + self.read(os.path.join(d, "srv.key")))
        pub = openssl("x509", "-in", "srv.crt", "-pubkey", "-noout")
        der = openssl("pkey", "-pubin", "-outform", "der", input=pub)
        import hashlib
        return d, hashlib.sha256(der).hexdigest()

    def command_files(self):
        self.write("get.txt", "GETZIPFILE /master/termek.zip ; ..Data\\\r\nGETZIPFILE master/vevo.zip ; ..Data\\\r\n")
        self.write("put.txt", "PUTMEGREND ..\\Ftp\\Send\\*.mgr ; /orders ; ..Data\\megfej.dbf ; ..Data\\Sync\r\n")

    def masters(self):
        termek = make_zip({"termek.dbf": b"product master " * 100, "ceg.dbf": b"companies", "vonalkod.dbf": b"barcodes"})
        vevo = make_zip({"vevo.dbf": b"customers " * 50})
        for name, data in (("termek.zip", termek), ("vevo.zip", vevo)):
            with open(os.path.join(self.remote, "master", name), "wb") as f:
                f.write(data)
        return termek, vevo

    def orders(self, *numbers, size=300):
        subprocess.run([HELPER, "make-megfej", self.p("Data", "megfej.dbf")] + list(numbers), check=True)
        docs = {}
        for n in numbers:
            docs[n] = ("[%s]\r\n" % n).encode() + b"T" * size + b"\r\n[END]\r\n"
        return docs

    def send(self, docs):
        for n, data in docs.items():
            self.write(os.path.join("Ftp", "Send", n + ".mgr"), data)

    def megfej(self):
        return {r["BIZSORSZAM"]: r for r in dbfread.DBF(self.p("Data", "megfej.dbf"), encoding="cp1250")}

    def run_tool(self, *switches, timeout=120):
        return subprocess.run([self.p("KeloFtp")] + list(switches), timeout=timeout, capture_output=True)

    def log(self):
        path = self.p("KeloFtp.log")
        return self.read(path).decode("cp1250") if os.path.exists(path) else ""

    def remote_files(self, folder):
        return sorted(os.listdir(os.path.join(self.remote, folder)))

    # ---- the tests
    def test_get_fetches_unpacks_and_announces(self):
        server = self.server()
        self.connection_ini(server)
        self.command_files()
        termek, vevo = self.masters()
        self.write("Data/termek.dbf", b"old products")
        r = self.run_tool("\\useinifile", "\\cmdfile=get.txt;")
        self.assertEqual(r.returncode, 0, self.log())
        data = self.p("Data")
        self.assertEqual(self.read(os.path.join(data, "termek.dbf")), b"product master " * 100)
        self.assertEqual(self.read(os.path.join(data, "vevo.dbf")), b"customers " * 50)
        self.assertEqual(self.read(os.path.join(data, "termek.zip")), termek)  # the archive is kept
        self.assertEqual(self.read(os.path.join(data, "vevo.zip")), vevo)
        self.assertTrue(os.path.exists(os.path.join(data, "termek.zip.ftp")))
        self.assertTrue(os.path.exists(os.path.join(data, "vevo.zip.ftp")))
        inf = self.read(os.path.join(data, "termek.inf")).decode("cp1250")
        self.assertIn("[File]", inf)
        self.assertIn("FileName=termek.zip", inf)
        self.assertIn("Size=%d" % len(termek), inf)
        # DateTime: the archive's time on the server, as days since 30 December 1899.
        listed = datetime.datetime.fromtimestamp(os.path.getmtime(os.path.join(self.remote, "master", "termek.zip")))
        value = float(inf.split("DateTime=")[1].split()[0])
        self.assertEqual((datetime.datetime(1899, 12, 30) + datetime.timedelta(days=value)).date(), listed.date())
        self.assertEqual([n for n in os.listdir(data) if n.startswith(".")], [])  # no temporaries left

    def test_put_uploads_marks_sent_and_clears_the_outbox(self):
        server = self.server()
        self.connection_ini(server)
        self.command_files()
        docs = self.orders("BOLT01-26-00001", "BOLT01-26-00002", "BOLT01-26-00003")
        del docs["BOLT01-26-00003"]  # stays unsent
        self.send(docs)
        r = self.run_tool("\\useinifile", "\\cmdfile=put.txt;")
        self.assertEqual(r.returncode, 0, self.log())
        self.assertEqual(self.remote_files("orders"), ["BOLT01-26-00001.mgr", "BOLT01-26-00002.mgr"])
        for n, data in docs.items():
            self.assertEqual(self.read(os.path.join(self.remote, "orders", n + ".mgr")), data)
            self.assertTrue(os.path.exists(self.p("Data", "Sync", n + ".syn")))
        rows = self.megfej()
        today = datetime.date.today()
        for n in docs:
            self.assertEqual(rows[n]["STATE"], 1)
            self.assertEqual(rows[n]["ELKULDVE"], today)
            self.assertEqual(rows[n]["UGYFELNEV"], "Árvíztűrő Kft.")  # the rest of the row as it was
        self.assertEqual(rows["BOLT01-26-00003"]["STATE"], 0)
        self.assertIsNone(rows["BOLT01-26-00003"]["ELKULDVE"])
        self.assertEqual(os.listdir(self.p("Ftp", "Send")), [])
        self.assertEqual(sorted(os.listdir(self.p("Data", "Sync"))), ["BOLT01-26-00001.syn", "BOLT01-26-00002.syn"])

    def test_get_and_put_in_one_run_with_a_finish_file(self):
        server = self.server()
        self.connection_ini(server, name="KeloFtpSyncIni.ini")
        self.command_files()
        self.masters()
        docs = self.orders("BOLT01-26-00007")
        self.send(docs)
        with open(os.path.join(self.remote, "sync", "KeloFtpSync.ini"), "wb") as f:
            f.write(b"[Desktop]\r\nRefreshSec=60\r\n")
        self.write("KeloFtpSync.txt", "GET /sync/KeloFtpSync.ini;..\\KeloFtpSync.ini\r\n")
        # KeloBolt's second command line, with its two blanks, as one parameter text.
        r = self.run_tool("\\finishfile=keloftpsync.dat \\useinifile  \\inifile=KeloFtpSyncIni.ini  "
                          "\\cmdfile=get.txt;put.txt;KeloFtpSync.txt;")
        self.assertEqual(r.returncode, 0, self.log())
        self.assertTrue(os.path.exists(self.p("Data", "termek.zip.ftp")))
        self.assertEqual(self.megfej()["BOLT01-26-00007"]["STATE"], 1)
        self.assertEqual(self.read(self.p("KeloFtpSync.ini")), b"[Desktop]\r\nRefreshSec=60\r\n")
        self.assertTrue(os.path.exists(self.p("keloftpsync.dat")))

        # A run with a failing command leaves no finish file.
        os.remove(self.p("keloftpsync.dat"))
        self.write("KeloFtpSync.txt", "GET /sync/missing.ini;..\\missing.ini\r\n")
        r = self.run_tool("\\finishfile=keloftpsync.dat", "\\useinifile", "\\inifile=KeloFtpSyncIni.ini",
                          "\\cmdfile=KeloFtpSync.txt")
        self.assertEqual(r.returncode, 1)
        self.assertFalse(os.path.exists(self.p("keloftpsync.dat")))
        self.assertFalse(os.path.exists(self.p("missing.ini")))

    def test_reader_during_the_marking_sees_whole_rows_and_status_files_after_them(self):
        # KeloBolt reads megfej.dbf while the tool marks orders: every row it reads is either
        # unsent or wholly sent, and a status file never comes before its row.
        server = self.server()
        self.connection_ini(server)
        self.command_files()
        numbers = ["BOLT01-26-%05d" % i for i in range(1, 41)]
        docs = self.orders(*numbers, size=50)
        self.send(docs)
        today = datetime.date.today()
        tool = subprocess.Popen([self.p("KeloFtp"), "\\useinifile", "\\cmdfile=put.txt;"])
        reads = 0
        try:
            while True:
                running = tool.poll() is None
                announced = {n[:-4] for n in os.listdir(self.p("Data", "Sync"))}
                rows = self.megfej()
                reads += 1
                self.assertEqual(sorted(rows), numbers)
                for n, row in rows.items():
                    self.assertIn((row["STATE"], row["ELKULDVE"]), [(0, None), (1, today)], n)
                    self.assertEqual(row["UGYFELNEV"], "Árvíztűrő Kft.", n)
                for n in announced:
                    self.assertEqual(rows[n]["STATE"], 1, n)
                if not running:
                    break
        finally:
            if tool.poll() is None:
                tool.kill()
            tool.wait()
        self.assertEqual(tool.returncode, 0, self.log())
        self.assertGreater(reads, 1)
        self.assertEqual(len(os.listdir(self.p("Data", "Sync"))), 40)
        self.assertTrue(all(r["STATE"] == 1 for r in self.megfej().values()))

    def test_get_and_put_over_ftps(self):
        certs, fingerprint = self.certificates()
        cmdlog = os.path.join(self.tmp, "commands.log")
        explicit = self.server("--tls=explicit", "--cert=" + os.path.join(certs, "srv.pem"), "--command-log=" + cmdlog)
        shutil.copy(os.path.join(certs, "ca.pem"), self.p("nagyker-ca.pem"))
        self.connection_ini(explicit, extra="TLS=1\r\nCAFile=nagyker-ca.pem\r\n")
        self.command_files()
        termek, _ = self.masters()
        docs = self.orders("BOLT01-26-00011")
        self.send(docs)
        r = self.run_tool("\\useinifile", "\\cmdfile=get.txt;put.txt;")
        self.assertEqual(r.returncode, 0, self.log())
        self.assertEqual(self.read(self.p("Data", "termek.zip")), termek)
        self.assertTrue(os.path.exists(self.p("Data", "termek.zip.ftp")))
        self.assertEqual(self.read(os.path.join(self.remote, "orders", "BOLT01-26-00011.mgr")), docs["BOLT01-26-00011"])
        self.assertEqual(self.megfej()["BOLT01-26-00011"]["STATE"], 1)
        self.assertIn("Titkosított kapcsolat: FTPS (explicit)", self.log())
        commands = self.read(cmdlog).decode().splitlines()
        self.assertEqual(commands[0], "AUTH TLS")
        self.assertIn("PROT P", commands)

        # The sync download's connection, implicit, trusting the server by its key.
        implicit = self.server("--tls=implicit", "--cert=" + os.path.join(certs, "srv.pem"))
        with open(os.path.join(self.remote, "sync", "KeloFtpSync.ini"), "wb") as f:
            f.write(b"[Desktop]\r\nRefreshSec=60\r\n")
        self.write("KeloFtpSync.txt", "GET /sync/KeloFtpSync.ini;..\\KeloFtpSync.ini\r\n")
        self.connection_ini(implicit, name="KeloFtpSyncIni.ini", extra="TLS=2\r\nFingerprint=%s\r\n" % fingerprint)
        r = self.run_tool("\\finishfile=keloftpsync.dat", "\\useinifile", "\\inifile=KeloFtpSyncIni.ini",
                          "\\cmdfile=KeloFtpSync.txt")
        self.assertEqual(r.returncode, 0, self.log())
        self.assertEqual(self.read(self.p("KeloFtpSync.ini")), b"[Desktop]\r\nRefreshSec=60\r\n")
        self.assertTrue(os.path.exists(self.p("keloftpsync.dat")))

    def test_ftps_server_of_an_unknown_authority_is_refused_before_the_login(self):
        certs, _ = self.certificates()
        cmdlog = os.path.join(self.tmp, "commands.log")
        server = self.server("--tls=explicit", "--cert=" + os.path.join(certs, "srv.pem"), "--command-log=" + cmdlog)
        self.connection_ini(server, extra="TLS=1\r\n")  # no CAFile: the system's authorities do not know it
        self.command_files()
        self.masters()
        docs = self.orders("BOLT01-26-00012")
        self.send(docs)
        r = self.run_tool("\\useinifile", "\\cmdfile=get.txt;put.txt;")
        self.assertEqual(r.returncode, 1)
        self.assertIn("a kiszolgáló tanúsítványa nem fogadható el", self.log())
        self.assertIn("a jelszó nem lett elküldve", self.log())
        self.assertEqual(self.read(cmdlog).decode().splitlines(), ["AUTH TLS"])
        self.assertFalse(os.path.exists(self.p("Data", "termek.zip")))
        self.assertEqual(self.megfej()["BOLT01-26-00012"]["STATE"], 0)
        self.assertEqual(self.remote_files("orders"), [])

    def test_refused_login_changes_nothing(self):
        server = self.server()
        self.connection_ini(server, password="wrong")
        self.command_files()
        self.masters()
        docs = self.orders("BOLT01-26-00001")
        self.send(docs)
        before = self.read(self.p("Data", "megfej.dbf"))
        r = self.run_tool("\\finishfile=done.dat", "\\useinifile", "\\cmdfile=get.txt;put.txt;")
        self.assertEqual(r.returncode, 1)
        self.assertEqual(self.read(self.p("Data", "megfej.dbf")), before)
        self.assertEqual(sorted(os.listdir(self.p("Data"))), ["Sync", "megfej.dbf"])
        self.assertEqual(os.listdir(self.p("Data", "Sync")), [])
        self.assertEqual(os.listdir(self.p("Ftp", "Send")), ["BOLT01-26-00001.mgr"])
        self.assertFalse(os.path.exists(self.p("done.dat")))
        self.assertEqual(self.remote_files("orders"), [])
        self.assertIn("Nem sikerült kapcsolódni", self.log())

    def test_server_killed_during_an_upload(self):
        # Uploads are read at 20 KB/s: a 400 KB order takes long enough to kill the server in
        # the middle of it.
        server = self.server("--upload-limit=20000")
        self.connection_ini(server)
        self.command_files()
        docs = self.orders("BOLT01-26-00009", size=400000)
        self.send(docs)
        before = self.read(self.p("Data", "megfej.dbf"))
        tool = subprocess.Popen([self.p("KeloFtp"), "\\useinifile", "\\cmdfile=put.txt;"])
        try:
            # While it runs, KeloBolt finds it by its executable's name.
            exe = os.path.basename(os.readlink("/proc/%d/exe" % tool.pid))
            self.assertEqual(exe.lower().removesuffix(".exe"), "keloftp")
            partial = [0]

            def uploading():
                for name in self.remote_files("orders"):
                    partial[0] = os.path.getsize(os.path.join(self.remote, "orders", name))
                    return partial[0] > 0
                return False

            wait_for("the upload to begin", uploading)
            server.stop(signal.SIGKILL)
            self.assertEqual(tool.wait(120), 1)
        finally:
            if tool.poll() is None:
                tool.kill()
                tool.wait()
        self.assertLess(partial[0], 400000)
        # Nothing half-written under the final name; the order is unsent and stays in the outbox.
        self.assertNotIn("BOLT01-26-00009.mgr", self.remote_files("orders"))
        self.assertEqual(self.read(self.p("Data", "megfej.dbf")), before)
        self.assertEqual(self.megfej()["BOLT01-26-00009"]["STATE"], 0)
        self.assertEqual(os.listdir(self.p("Data", "Sync")), [])
        self.assertEqual(self.read(self.p("Ftp", "Send", "BOLT01-26-00009.mgr")), docs["BOLT01-26-00009"])

        # The next run, with the server back, sends it (the leftover part is replaced).
        server = self.server()
        self.connection_ini(server)
        r = self.run_tool("\\useinifile", "\\cmdfile=put.txt;")
        self.assertEqual(r.returncode, 0, self.log())
        self.assertEqual(self.read(os.path.join(self.remote, "orders", "BOLT01-26-00009.mgr")), docs["BOLT01-26-00009"])
        self.assertEqual(self.remote_files("orders"), ["BOLT01-26-00009.mgr"])
        self.assertEqual(self.megfej()["BOLT01-26-00009"]["STATE"], 1)
        self.assertEqual(os.listdir(self.p("Ftp", "Send")), [])

    def test_a_newer_copy_put_into_the_outbox_during_an_upload_waits_for_the_next_run(self):
        # KeloBolt sends a modified order again while the tool is uploading its earlier copy: the
        # earlier copy is uploaded and marked, the newer one stays in Ftp/Send, unsent until the
        # next run sends it. (The tool killed in the middle leaves its claim; the next run sends it.)
        server = self.server("--upload-limit=20000")
        self.connection_ini(server)
        self.command_files()
        n = "BOLT01-26-00011"
        docs = self.orders(n, size=60000)
        self.send(docs)
        newer = docs[n].replace(b"T" * 10, b"U" * 10, 1)
        tool = subprocess.Popen([self.p("KeloFtp"), "\\useinifile", "\\cmdfile=put.txt;"])
        try:
            wait_for("the upload to begin", lambda: any(os.path.getsize(os.path.join(self.remote, "orders", f)) > 0
                                                        for f in self.remote_files("orders")))
            self.send({n: newer})
            self.assertEqual(tool.wait(120), 0, self.log())
        finally:
            if tool.poll() is None:
                tool.kill()
                tool.wait()
        self.assertEqual(self.read(os.path.join(self.remote, "orders", n + ".mgr")), docs[n])
        self.assertEqual(self.megfej()[n]["STATE"], 1)
        self.assertEqual(os.listdir(self.p("Ftp", "Send")), [n + ".mgr"])
        self.assertEqual(self.read(self.p("Ftp", "Send", n + ".mgr")), newer)

        tool = subprocess.Popen([self.p("KeloFtp"), "\\useinifile", "\\cmdfile=put.txt;"])
        try:
            wait_for("the second upload to begin", lambda: os.path.exists(self.p("Ftp", "Send", ".~%s.mgr.sending" % n)))
            tool.kill()
            tool.wait(30)
        finally:
            if tool.poll() is None:
                tool.kill()
                tool.wait()
        server = self.server()
        self.connection_ini(server)
        r = self.run_tool("\\useinifile", "\\cmdfile=put.txt;")
        self.assertEqual(r.returncode, 0, self.log())
        self.assertEqual(self.read(os.path.join(self.remote, "orders", n + ".mgr")), newer)
        self.assertEqual(os.listdir(self.p("Ftp", "Send")), [])

    def test_damaged_archive_replaces_nothing(self):
        server = self.server()
        self.connection_ini(server)
        self.command_files()
        good = make_zip({"termek.dbf": b"x" * 5000})
        # A stored (uncompressed) member whose bytes were changed after its checksum was taken.
        buf = io.BytesIO()
        with zipfile.ZipFile(buf, "w", zipfile.ZIP_STORED) as z:
            z.writestr("termek.dbf", b"x" * 5000)
        cases = {
            "not a zip": b"this is no archive at all",
            "cut short": good[: len(good) // 2],
            "bad checksum": buf.getvalue().replace(b"x" * 100, b"y" * 100, 1),
        }
        for label, data in cases.items():
            with self.subTest(label):
                with open(os.path.join(self.remote, "master", "termek.zip"), "wb") as f:
                    f.write(data)
                self.write("Data/termek.dbf", b"previous products")
                self.write("Data/termek.zip", b"previous archive")
                self.write("get.txt", "GETZIPFILE /master/termek.zip ; ..Data\\\r\n")
                r = self.run_tool("\\useinifile", "\\cmdfile=get.txt;")
                self.assertEqual(r.returncode, 1)
                self.assertEqual(self.read(self.p("Data", "termek.dbf")), b"previous products")
                self.assertEqual(self.read(self.p("Data", "termek.zip")), b"previous archive")
                self.assertFalse(os.path.exists(self.p("Data", "termek.zip.ftp")))
                self.assertFalse(os.path.exists(self.p("Data", "termek.inf")))
                self.assertEqual([n for n in os.listdir(self.p("Data")) if n.startswith(".")], [])

    def test_hostile_member_names_are_never_written(self):
        server = self.server()
        self.connection_ini(server)
        outside = os.path.join(self.tmp, "abs-escape.txt")
        members = {
            "termek.dbf": b"good products",
            "sub/inner.dbf": b"a subfolder inside Data is fine",
            "../escape.txt": b"evil",
            "../../escape2.txt": b"evil",
            "sub/../../escape3.txt": b"evil",
            "..\\escape4.txt": b"evil",
            outside: b"evil",
            "C:\\escape5.txt": b"evil",
        }
        with open(os.path.join(self.remote, "master", "termek.zip"), "wb") as f:
            f.write(make_zip(members))
        self.write("get.txt", "GETZIPFILE /master/termek.zip ; ..Data\\\r\n")
        r = self.run_tool("\\useinifile", "\\cmdfile=get.txt;")
        self.assertEqual(r.returncode, 0, self.log())
        self.assertEqual(self.read(self.p("Data", "termek.dbf")), b"good products")
        self.assertEqual(self.read(self.p("Data", "sub", "inner.dbf")), b"a subfolder inside Data is fine")
        written = []
        for root, dirs, files in os.walk(self.tmp):
            for name in files:
                if self.read(os.path.join(root, name)) == b"evil":
                    written.append(os.path.join(root, name))
        self.assertEqual(written, [])
        self.assertFalse(os.path.exists(outside))
        self.assertTrue(os.path.exists(self.p("Data", "termek.zip.ftp")))

    def test_vavodedere_waits_copies_update_and_restarts(self):
        prog = self.prog
        shutil.copy(os.path.join(BIN, "VavOdedere"), prog)
        shutil.copy(HELPER, os.path.join(prog, "KeloBolt"))
        self.write("program.dat", b"old version")
        self.write("Update/program.dat", b"new version")
        self.write("Update/Data/weblink.txt", b"Kezdolap;http://example.com")
        starter = subprocess.Popen([os.path.join(prog, "KeloBolt")])
        try:
            wait_for("the updater to start", lambda: os.path.exists(self.p("VavOdedere.log")))
            cmd = self.read(self.p("VavOdedere.cmd"))
            self.assertEqual(cmd, os.path.join(prog, "KeloBolt").encode() + b"\r\n/vavodedere\r\n")
            # While the starter runs, the updater only waits.
            time.sleep(1.0)
            self.assertEqual(self.read(self.p("program.dat")), b"old version")
            self.assertFalse(os.path.exists(self.p("restarted.txt")))
            self.write("may-exit", b"")
            self.assertEqual(starter.wait(30), 0)
        finally:
            if starter.poll() is None:
                starter.kill()
                starter.wait()
        # The restarted program creates the file before it writes its line: wait for the line.
        wait_for("the program to be started again",
                 lambda: os.path.exists(self.p("restarted.txt")) and self.read(self.p("restarted.txt")).endswith(b"\n"))
        self.assertEqual(self.read(self.p("restarted.txt")), b"/vavodedere\n")
        self.assertEqual(self.read(self.p("program.dat")), b"new version")
        self.assertEqual(self.read(self.p("Data", "weblink.txt")), b"Kezdolap;http://example.com")
        self.assertTrue(os.access(self.p("KeloBolt"), os.X_OK))


if __name__ == "__main__":
    unittest.main(verbosity=2)
