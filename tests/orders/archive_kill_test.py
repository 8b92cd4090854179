#!/usr/bin/python3
"""The archive pass killed at random moments never loses an order; kelobolt-admin archive.

A program folder with sent and new orders (tables written by python3-dbf, documents beside
them) is archived by `kelobolt-admin archive DIR`; the process is killed with SIGKILL at a
random moment, once or twice in a row, then run to the end. After every kill each order is in
megfej.dbf or arhivmegfej.dbf and its document is whole in Data/Tetel or Data/Tetel/Arhiv;
after the completing run each order is in exactly one table, the right one, with its columns
unchanged, megfej.dbf holds no deleted rows, and both tables read with python3-dbfread.

KB_ARCHIVE_KILL_ROUNDS sets the number of rounds (default 50).
"""
import datetime
import json
import os
import random
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import zipfile

import dbf
import dbfread

BIN = os.environ.get("KB_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
ADMIN = os.path.join(BIN, "kelobolt-admin")
ROUNDS = int(os.environ.get("KB_ARCHIVE_KILL_ROUNDS", "50"))
ORDERS = 1200
RUN_LIMIT = 120  # seconds for one uninterrupted pass

FIELDS = ("BIZSORSZAM C(20); EV N(4,0); SORSZAM N(10,0); UGYFELKOD C(20); UGYFELNEV C(50); IRSZAM C(10); "
          "VAROS C(50); UTCA C(50); BOLTKOD C(20); UGYNOKKOD C(20); MEGJ1 C(128); MEGJ2 C(128); KELT D; "
          "IDO C(5); SZALLHAT D; NETTO N(18,2); BRUTTO N(18,2); STATE N(4,0); SRCKOD C(20); SRCNEV C(50); "
          "ELKULDVE D; JELOL L")


def number(i):
    return "BOLT01-24-%05d" % i


def document(n):
    body = "[REC.FEJ]\r\nBIZSORSZAM(%d)=%s\r\n" % (len(n), n)
    body += "".join("[REC.TETEL]\r\nKOD(6)=T%05d\r\nNEV(11)=Termék neve\r\nRENDMENNY=%d\r\n" % (k, k) for k in range(8))
    return (body + "[<MEGRENDELES_VEGE>]").encode("cp1250")


def make_table(path, rows):
    t = dbf.Table(path, FIELDS, codepage="cp1250", dbf_type="db3")
    t.open(mode=dbf.READ_WRITE)
    for r in rows:
        t.append({k.lower(): v for k, v in r.items() if v is not None})
    t.close()


def rows_of(path):
    t = dbfread.DBF(path, char_decode_errors="strict")
    return [dict(r) for r in t], len(list(t.deleted))


def run_admin(folder, timeout=RUN_LIMIT):
    p = subprocess.run([ADMIN, "archive", folder], capture_output=True, text=True, timeout=timeout)
    return p


class ArchiveKillTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="kbarchkill-")
        cls.template = os.path.join(cls.tmp, "template")
        today = datetime.date.today()
        rnd = random.Random(11)
        megfej, arhiv = [], []
        cls.expect_archived, cls.expect_kept, cls.docs = set(), set(), {}
        for i in range(1, ORDERS + 1):
            n = number(i)
            kind = rnd.choice(["old sent", "old sent", "old sent", "recent sent", "old new"])
            kelt = today - datetime.timedelta(days=100 + rnd.randrange(300) if kind != "recent sent" else 30)
            state = 0 if kind == "old new" else 1
            row = {"BIZSORSZAM": n, "EV": 2024, "SORSZAM": i, "UGYFELKOD": "V%04d" % (i % 97),
                   "UGYFELNEV": "Őrült Űrhajó Kft. %d" % i, "VAROS": "Budapest", "UTCA": "Fő utca %d." % i,
                   "KELT": kelt, "IDO": "14:05", "NETTO": 1000 + i, "BRUTTO": 1270 + i, "STATE": state,
                   "SRCKOD": "C01", "SRCNEV": "Szállító",
                   "ELKULDVE": kelt + datetime.timedelta(days=1) if state else None}
            megfej.append(row)
            (cls.expect_archived if kind == "old sent" else cls.expect_kept).add(n)
            if i % 50 != 0:  # some orders have no document
                cls.docs[n] = document(n)
        for i in range(ORDERS + 1, ORDERS + 41):  # archived at earlier starts
            n = number(i)
            arhiv.append({"BIZSORSZAM": n, "EV": 2023, "SORSZAM": i, "KELT": datetime.date(2023, 5, 1), "STATE": 1})
            cls.expect_archived.add(n)
            cls.docs[n] = document(n)
        os.makedirs(os.path.join(cls.template, "Data", "Tetel", "Arhiv"))
        make_table(os.path.join(cls.template, "Data", "megfej.dbf"), megfej)
        make_table(os.path.join(cls.template, "Data", "arhivmegfej.dbf"), arhiv)
        archived_before = {r["BIZSORSZAM"] for r in arhiv}
        for n, content in cls.docs.items():
            folder = "Tetel/Arhiv" if n in archived_before else "Tetel"
            with open(os.path.join(cls.template, "Data", folder, n + ".mgr"), "wb") as f:
                f.write(content)
        cls.original_rows = {r["BIZSORSZAM"]: r for r in rows_of(os.path.join(cls.template, "Data", "megfej.dbf"))[0]}
        cls.original_rows.update({r["BIZSORSZAM"]: r for r in rows_of(os.path.join(cls.template, "Data", "arhivmegfej.dbf"))[0]})

        # How long a start takes with nothing to do, and a whole pass: kills land between the two.
        empty = os.path.join(cls.tmp, "empty")
        os.makedirs(os.path.join(empty, "Data", "Tetel", "Arhiv"))
        make_table(os.path.join(empty, "Data", "megfej.dbf"), [])
        make_table(os.path.join(empty, "Data", "arhivmegfej.dbf"), [])
        cls.t_start = min(cls.timed(empty) for _ in range(3))
        work = os.path.join(cls.tmp, "measure")
        shutil.copytree(cls.template, work)
        cls.t_full = cls.timed(work)
        shutil.rmtree(work)

    @classmethod
    def timed(cls, folder):
        t0 = time.monotonic()
        p = run_admin(folder)
        assert p.returncode == 0, p.stderr
        return time.monotonic() - t0

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def tables(self, folder):
        m, m_deleted = rows_of(os.path.join(folder, "Data", "megfej.dbf"))
        a, _ = rows_of(os.path.join(folder, "Data", "arhivmegfej.dbf"))
        return m, m_deleted, a

    def doc_at(self, folder, where, n):
        path = os.path.join(folder, "Data", where, n + ".mgr")
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def check_nothing_lost(self, folder, label):
        m, _, a = self.tables(folder)
        present = {r["BIZSORSZAM"] for r in m} | {r["BIZSORSZAM"] for r in a}
        missing = set(self.original_rows) - present
        self.assertFalse(missing, "%s: orders in neither table: %s" % (label, sorted(missing)[:5]))
        for n, content in self.docs.items():
            whole = [w for w in ("Tetel", "Tetel/Arhiv") if self.doc_at(folder, w, n) == content]
            self.assertTrue(whole, "%s: the document of %s is whole nowhere" % (label, n))

    def check_finished(self, folder, label):
        m, m_deleted, a = self.tables(folder)
        self.assertEqual(m_deleted, 0, label + ": megfej.dbf still holds deleted rows")
        mn = [r["BIZSORSZAM"] for r in m]
        an = [r["BIZSORSZAM"] for r in a]
        self.assertEqual(len(mn), len(set(mn)), label)
        self.assertEqual(len(an), len(set(an)), label)
        self.assertFalse(set(mn) & set(an), label + ": orders in both tables")
        self.assertEqual(set(mn), self.expect_kept, label)
        self.assertEqual(set(an), self.expect_archived, label)
        for r in m + a:
            self.assertEqual(r, self.original_rows[r["BIZSORSZAM"]], label + ": columns changed")
        for n, content in self.docs.items():
            if n in self.expect_archived:
                self.assertEqual(self.doc_at(folder, "Tetel/Arhiv", n), content, label + " " + n)
                self.assertIsNone(self.doc_at(folder, "Tetel", n), label + " " + n)
            else:
                self.assertEqual(self.doc_at(folder, "Tetel", n), content, label + " " + n)
                self.assertIsNone(self.doc_at(folder, "Tetel/Arhiv", n), label + " " + n)

    def test_admin_prints_the_counts_and_zips(self):
        folder = os.path.join(self.tmp, "admin")
        shutil.rmtree(folder, ignore_errors=True)
        shutil.copytree(self.template, folder)
        p = run_admin(folder)
        self.assertEqual(p.returncode, 0, p.stderr)
        moved = len(self.expect_archived) - 40
        self.assertEqual(json.loads(p.stdout), {"moved": moved, "megfej": len(self.expect_kept),
                                                "arhivmegfej": len(self.expect_archived)})
        archived_docs = sorted(n for n in self.docs if n in self.expect_archived)
        with open(os.path.join(folder, "Data", "arhivmegfej.dbf"), "rb") as f:
            table = f.read()

        p = subprocess.run([ADMIN, "archive", folder, "--zip"], capture_output=True, text=True, timeout=RUN_LIMIT)
        self.assertEqual(p.returncode, 0, p.stderr)
        out = json.loads(p.stdout)
        self.assertEqual(out["moved"], 0)
        self.assertEqual(out["zipped"], len(archived_docs))
        self.assertEqual(out["arhivmegfej"], -1)  # zipped away with the documents
        self.assertRegex(out["zip"], r"^\d{8}_\d{4}_\d{5}\.zip$")
        with zipfile.ZipFile(os.path.join(folder, "ArchivData", out["zip"])) as z:
            self.assertIsNone(z.testzip())
            self.assertEqual(sorted(z.namelist()), sorted([n + ".mgr" for n in archived_docs] + ["arhivmegfej.dbf"]))
            self.assertEqual(z.read("arhivmegfej.dbf"), table)
            for n in archived_docs:
                self.assertEqual(z.read(n + ".mgr"), self.docs[n])
            # Deflate at the maximum level: bits 1-2 of the flags say "maximum compression".
            self.assertTrue(all(i.compress_type == zipfile.ZIP_DEFLATED and i.flag_bits & 6 == 2 for i in z.infolist()))
        self.assertEqual(os.listdir(os.path.join(folder, "Data", "Tetel", "Arhiv")), [])

        for bad in ([], ["--zip"], [folder, "--mystery"], [os.path.join(self.tmp, "no such folder")]):
            p = subprocess.run([ADMIN, "archive"] + bad, capture_output=True, text=True, timeout=RUN_LIMIT)
            self.assertEqual(p.returncode, 1, bad)
            self.assertTrue(p.stderr.strip(), bad)

    def test_kills_at_random_moments(self):
        rnd = random.Random(int(os.environ.get("KB_ARCHIVE_KILL_SEED", str(int(time.time())))))
        low, high = self.t_start * 0.8, self.t_full * 1.05
        mid_pass = 0
        for round_no in range(ROUNDS):
            folder = os.path.join(self.tmp, "round")
            shutil.rmtree(folder, ignore_errors=True)
            shutil.copytree(self.template, folder)
            for kill_no in range(rnd.choice([1, 1, 2])):
                p = subprocess.Popen([ADMIN, "archive", folder], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                time.sleep(rnd.uniform(low, high))
                p.send_signal(signal.SIGKILL)
                p.wait(timeout=30)
                label = "round %d, kill %d" % (round_no, kill_no)
                self.check_nothing_lost(folder, label)
                m, _, a = self.tables(folder)
                if 40 < len(a) < len(self.expect_archived):
                    mid_pass += 1
            p = run_admin(folder)
            self.assertEqual(p.returncode, 0, p.stderr)
            self.check_finished(folder, "round %d, after the restart" % round_no)
        # How many kills caught the walk half-way (the rest fell before it or into the compaction).
        print("archive kill campaign: %d rounds, %d orders, pass %.3f s (start %.3f s), %d kills inside the walk"
              % (ROUNDS, ORDERS, self.t_full, self.t_start, mid_pass))

    def test_zip_killed_at_random_moments(self):
        """The zipping of the archive killed: every archived document and the archive table stay
        in their folder or are whole in a zip that reads back; a restart finishes the zipping and
        leaves no partial zip behind (once it is older than a minute)."""
        rnd = random.Random(int(os.environ.get("KB_ARCHIVE_KILL_SEED", str(int(time.time())))))
        rounds = max(1, ROUNDS // 10)
        folder = os.path.join(self.tmp, "zipping")
        archived_template = os.path.join(self.tmp, "archived")  # the archive pass done once
        shutil.rmtree(archived_template, ignore_errors=True)
        shutil.copytree(self.template, archived_template)
        self.assertEqual(run_admin(archived_template).returncode, 0)
        archived = sorted(n for n in self.docs if n in self.expect_archived)
        timed = t_zip = None
        kept_partial = 0
        for round_no in range(rounds + 1):
            shutil.rmtree(folder, ignore_errors=True)
            shutil.copytree(archived_template, folder)
            with open(os.path.join(folder, "Data", "arhivmegfej.dbf"), "rb") as f:
                table = f.read()
            if timed is None:  # the first round measures an uninterrupted zipping
                t0 = time.monotonic()
                p = subprocess.run([ADMIN, "archive", folder, "--zip"], capture_output=True, text=True, timeout=RUN_LIMIT)
                self.assertEqual(p.returncode, 0, p.stderr)
                timed = t_zip = time.monotonic() - t0
                continue
            p = subprocess.Popen([ADMIN, "archive", folder, "--zip"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(rnd.uniform(0, t_zip * 1.05))
            p.send_signal(signal.SIGKILL)
            p.wait(timeout=30)
            label = "zip round %d" % round_no
            zips = os.path.join(folder, "ArchivData")
            names = os.listdir(zips) if os.path.isdir(zips) else []
            zipped = {}
            for z in names:
                if z.endswith(".zip"):
                    with zipfile.ZipFile(os.path.join(zips, z)) as zf:
                        self.assertIsNone(zf.testzip(), label)
                        zipped.update({m: zf.read(m) for m in zf.namelist()})
            for n in archived:
                self.assertIn(self.docs[n], (self.doc_at(folder, "Tetel/Arhiv", n), zipped.get(n + ".mgr")),
                              "%s: %s lost" % (label, n))
            table_path = os.path.join(folder, "Data", "arhivmegfej.dbf")
            here = open(table_path, "rb").read() if os.path.exists(table_path) else None
            self.assertIn(table, (here, zipped.get("arhivmegfej.dbf")), label + ": the archive table lost")
            partial = [z for z in names if not z.endswith(".zip")]
            kept_partial += bool(partial)
            old = time.time() - 120  # the restart comes later
            for z in partial:
                os.utime(os.path.join(zips, z), (old, old))
            p = subprocess.run([ADMIN, "archive", folder, "--zip"], capture_output=True, text=True, timeout=RUN_LIMIT)
            self.assertEqual(p.returncode, 0, p.stderr)
            self.assertEqual(os.listdir(os.path.join(folder, "Data", "Tetel", "Arhiv")), [], label)
            self.assertEqual([z for z in os.listdir(zips) if not z.endswith(".zip")], [], label + ": partial zip left")
        print("archive zip kill campaign: %d kills, zipping %.3f s, %d kills left a partial zip" % (rounds, t_zip, kept_partial))


if __name__ == "__main__":
    unittest.main(verbosity=2)
