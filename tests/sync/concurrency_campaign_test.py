#!/usr/bin/python3
"""The transfer tool and KeloBolt on the same tables at the same time.

KeloBolt's side (concurrency-campaign-helper, the program's own core functions) records,
modifies, deletes and sends KB_CAMPAIGN_ORDERS orders (default 100) and applies status files
as the sync timer does, while this test runs the transfer tool stand-in KeloFtp with put.txt
again and again against pyftpdlib on loopback: it uploads the documents, marks the orders
sent in megfej.dbf and drops status files. Meanwhile a plain reader that locks nothing
(dbfread) reads megfej.dbf over and over. At the end every order is present once and sent,
every row whole, the in-memory header table equals megfej.dbf, each order's last document is
on the server, the marks for sending survived, and nothing is left in Data/Sync or Ftp/Send.
Every wait has a limit.
"""
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import dbfread

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "../tools"))
from standins_test import BIN, FtpServer, encrypt_ftp  # noqa: E402

HELPER = os.path.join(BIN, "concurrency-campaign-helper")
ORDERS = int(os.environ.get("KB_CAMPAIGN_ORDERS", "100"))
SEED = int(os.environ.get("KB_CAMPAIGN_SEED", "14"))
NUMBER = re.compile(r"^BOLT01-\d\d-\d{5}$")


def read_rows(path):
    """The live rows of a table, as a program that locks nothing reads them."""
    return list(dbfread.DBF(path, encoding="cp1250", char_decode_errors="strict"))


class PlainReader(threading.Thread):
    """Reads megfej.dbf again and again until stopped; every read must give whole rows."""

    def __init__(self, path):
        super().__init__(daemon=True)
        self.path, self.stop, self.reads, self.faults = path, threading.Event(), 0, []

    def run(self):
        while not self.stop.is_set():
            try:
                rows = read_rows(self.path)
                numbers = [r["BIZSORSZAM"] for r in rows]
                for r in rows:
                    if not NUMBER.match(r["BIZSORSZAM"] or "") or r["STATE"] not in (0, 1) or r["KELT"] is None:
                        self.faults.append("torn row: %r" % dict(r))
                if len(set(numbers)) != len(numbers):
                    self.faults.append("a number twice: %s" % sorted(n for n in numbers if numbers.count(n) > 1))
                self.reads += 1
            except (FileNotFoundError, dbfread.DBFNotFound):
                pass  # KeloBolt's side has not made the table yet
            except Exception as e:  # a read that fails is a finding
                self.faults.append("read failed: %r" % e)
            time.sleep(0.005)


def same_value(table_value, memory_text):
    if table_value is None or table_value == "":
        return memory_text == ""
    if isinstance(table_value, bool):
        return memory_text == ("T" if table_value else "F")
    if isinstance(table_value, datetime.date):
        return memory_text == table_value.isoformat()
    if isinstance(table_value, (int, float)):
        try:
            return round(float(memory_text), 2) == round(float(table_value), 2)
        except ValueError:
            return False
    return memory_text == table_value


class ConcurrencyCampaign(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="kb-campaign-")
        self.prog = os.path.join(self.tmp, "prog")
        self.remote = os.path.join(self.tmp, "remote")
        for d in ("prog/Data/Sync", "prog/Ftp/Send", "remote/orders"):
            os.makedirs(os.path.join(self.tmp, d))
        shutil.copy(os.path.join(BIN, "KeloFtp"), self.prog)
        self.server = FtpServer(self.remote, "--write")
        self.helper = None

    def tearDown(self):
        if self.helper and self.helper.poll() is None:
            self.helper.kill()
            self.helper.wait(10)
        self.server.stop()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def p(self, *parts):
        return os.path.join(self.prog, *parts)

    def test_tool_and_kelobolt_hammer_the_same_tables(self):
        with open(self.p("KeloFtp.ini"), "wb") as f:
            f.write(("[FTP]\r\nServer=127.0.0.1\r\nUser=shop\r\nPassword=%s\r\nPort=%d\r\nPassive=1\r\n"
                     % (encrypt_ftp("titok"), self.server.port)).encode("cp1250"))
        with open(self.p("put.txt"), "wb") as f:
            f.write(b"PUTMEGREND ..\\Ftp\\Send\\*.mgr ; orders ; ..Data\\megfej.dbf ; ..Data\\Sync\r\n")
        log = open(os.path.join(self.tmp, "helper.log"), "wb")
        self.helper = subprocess.Popen([HELPER, self.prog, str(ORDERS), str(SEED)], stdout=log, stderr=log)
        reader = PlainReader(self.p("Data", "megfej.dbf"))
        reader.start()

        runs = 0
        end = time.monotonic() + 480
        try:
            while True:
                self.assertLess(time.monotonic(), end, "the campaign did not finish within 480 s")
                final = os.path.exists(self.p("final-send"))
                subprocess.run([self.p("KeloFtp"), "\\useinifile", "\\cmdfile=put.txt;"], cwd=self.prog,
                               capture_output=True, timeout=120)
                runs += 1
                waiting = [n for n in os.listdir(self.p("Ftp", "Send")) if n.lower().endswith(".mgr")]
                if final and not waiting:
                    break
                if self.helper.poll() is not None:
                    log.flush()
                    with open(os.path.join(self.tmp, "helper.log"), "rb") as f:
                        self.fail("KeloBolt's side ended early (%s): %s" % (self.helper.returncode,
                                                                          f.read().decode("utf-8", "replace")))
            open(self.p("tool-done"), "wb").close()
            code = self.helper.wait(330)
            log.flush()
            with open(os.path.join(self.tmp, "helper.log"), "rb") as f:
                self.assertEqual(code, 0, f.read().decode("utf-8", "replace"))
        finally:
            reader.stop.set()
            reader.join(30)
            log.close()

        with open(self.p("campaign.txt"), encoding="utf-8") as f:
            report = f.read().splitlines()
        live = [l.split(" ", 1)[1] for l in report if l.startswith("live ")]
        deleted = {l.split(" ", 1)[1] for l in report if l.startswith("deleted ")}
        marked = {l.split(" ", 1)[1] for l in report if l.startswith("marked ")}
        modified = int(next(l.split(" ", 1)[1] for l in report if l.startswith("modified ")))
        memory = {}
        for l in report:
            if l.startswith("memory "):
                cells = dict(c.split("=", 1) for c in l[len("memory "):].split("\t"))
                self.assertNotIn(cells["BIZSORSZAM"], memory, "a row twice in memory")
                memory[cells["BIZSORSZAM"]] = cells

        # Every row whole, every order present once and sent; nothing deleted came back.
        rows = read_rows(self.p("Data", "megfej.dbf"))
        numbers = [r["BIZSORSZAM"] for r in rows]
        self.assertEqual(sorted(numbers), sorted(live))
        self.assertEqual(len(set(live)), len(live))
        self.assertFalse(deleted & set(numbers))
        today = datetime.date.today()
        for r in rows:
            self.assertEqual((r["BIZSORSZAM"], r["STATE"], r["ELKULDVE"]), (r["BIZSORSZAM"], 1, today))

        # The in-memory header table equals megfej.dbf, field by field (the mark lives only in memory).
        self.assertEqual(sorted(memory), sorted(numbers))
        for r in rows:
            cells = memory[r["BIZSORSZAM"]]
            for field, value in r.items():
                if field == "JELOL":
                    continue
                self.assertTrue(same_value(value, cells.get(field)),
                                "%s %s: table %r, memory %r" % (r["BIZSORSZAM"], field, value, cells.get(field)))
            self.assertEqual(cells.get("JELOL") == "T", r["BIZSORSZAM"] in marked, r["BIZSORSZAM"])

        # Each order's last document is on the server; nothing waits or is left half-handled.
        for n in live:
            with open(self.p("Data", "Tetel", n + ".mgr"), "rb") as a, \
                    open(os.path.join(self.remote, "orders", n + ".mgr"), "rb") as b:
                self.assertEqual(a.read(), b.read(), n)
        self.assertEqual(os.listdir(self.p("Data", "Sync")), [])
        self.assertEqual(os.listdir(self.p("Ftp", "Send")), [])
        self.assertEqual(reader.faults, [])
        self.assertGreater(reader.reads, 0)
        print("campaign: %d orders recorded, %d live, %d deleted, %d modified, %d marked; %d tool runs; "
              "%d plain reads of megfej.dbf" % (ORDERS, len(live), len(deleted), modified, len(marked), runs,
                                                reader.reads))

    def test_two_writers_recording_at_once_lose_no_order_and_share_no_number(self):
        """Two of KeloBolt's writers (the shop's recording and an administrator's order-import)
        append to megfej.dbf and advance sorszam.dbf at the same time."""
        count = max(ORDERS // 2, 1)
        logs = [open(os.path.join(self.tmp, "writer%d.log" % k), "wb") for k in (1, 2)]
        writers = [subprocess.Popen([HELPER, "record", self.prog, str(count), str(SEED + k)], stdout=subprocess.PIPE,
                                    stderr=logs[k]) for k in (0, 1)]
        printed = []
        try:
            for w in writers:
                out, _ = w.communicate(timeout=300)
                self.assertEqual(w.returncode, 0)
                printed += out.decode().split()
        finally:
            for w in writers:
                if w.poll() is None:
                    w.kill()
                    w.wait(10)
            for f in logs:
                f.close()
        self.assertEqual(len(printed), 2 * count)
        self.assertEqual(len(set(printed)), len(printed), "a number given twice")
        rows = read_rows(self.p("Data", "megfej.dbf"))
        self.assertEqual(sorted(r["BIZSORSZAM"] for r in rows), sorted(printed))
        self.assertEqual(sorted(r["SORSZAM"] for r in rows), list(range(1, 2 * count + 1)))
        for n in printed:
            self.assertTrue(os.path.exists(self.p("Data", "Tetel", n + ".mgr")), n)
        print("two writers: %d orders each, %d rows, %d distinct numbers" % (count, len(rows), len(set(printed))))


if __name__ == "__main__":
    unittest.main()
