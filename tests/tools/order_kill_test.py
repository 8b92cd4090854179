#!/usr/bin/python3
"""Recording orders killed at random moments: `kelobolt-admin order-import` (one order per source
company, each through the same save path as the window's "Rögzít") is killed with SIGKILL again
and again in one program folder, with a restart after the kills.

After every kill: megfej.dbf, arhivmegfej.dbf and sorszam.dbf read with python3-dbfread (the rows
the header counts; at most one whole record after them, an append cut before its count); no two
rows share a BIZSORSZAM; no new number is at or below one handed out before, and the counter never
goes back; every document in Data/Tetel is whole and names itself. A completing start (not
killed; side files aged past the minimum age first) must put whole side files in place, remove
partial ones, and name on standard error exactly the orders whose header row has no document.

The save path pauses KB_TEST_SAVE_PAUSE_MS between its steps, so that kills land inside the
writes; the kill moment is drawn over the measured length of one run. The phase each kill landed
in is printed at the end.

KB_ORDER_KILL_ROUNDS sets the number of kills (default 200), KB_ORDER_KILL_SEED the seed.
"""
import collections
import os
import random
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import unittest

from dbfread import DBF

HERE = os.path.dirname(os.path.abspath(__file__))
BIN = os.environ.get("KB_BIN_DIR", os.path.join(HERE, "../../build/bin"))
ADMIN = os.path.join(BIN, "kelobolt-admin")
ROUNDS = int(os.environ.get("KB_ORDER_KILL_ROUNDS", "200"))
PAUSE_MS = 15
TRAILER = b"[<MEGRENDELES_VEGE>]"
RUN_LIMIT = 60  # seconds for one uninterrupted run


def admin(*args, env=None, timeout=RUN_LIMIT):
    p = subprocess.run([ADMIN, *args], capture_output=True, text=True, timeout=timeout, env=env)
    return p.returncode, p.stdout, p.stderr


def rows(path):
    """The rows of a table as its header counts them, and the number of whole records after them.

    An append killed between writing its record and writing the new count leaves one whole record
    after the counted ones. It is no row: readers that go by the header's count (ours, dBase
    programs) do not see it, and the next append writes over it. python3-dbfread reads up to the
    end marker instead, so it reads a copy cut at the counted records."""
    if not os.path.exists(path):
        return [], 0
    with open(path, "rb") as f:
        data = f.read()
    count, header_len, record_len = struct.unpack("<IHH", data[4:12])
    end = header_len + count * record_len
    assert len(data) >= end, "%s: the file is shorter than its count" % path
    uncounted = (len(data) - end) // record_len
    with tempfile.NamedTemporaryFile(suffix=".dbf") as copy:
        copy.write(data[:end] + b"\x1a")
        copy.flush()
        return [dict(r) for r in DBF(copy.name, encoding="cp1250", char_decode_errors="strict")], uncounted


class OrderKillTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="kb-order-kill-")
        cls.dir = os.path.join(cls.tmp, "prog")
        rc, _, err = admin("make-sample", cls.dir, "--products", "60", "--seed", "3")
        assert rc == 0, err
        for k, v in {"RendeloID": "BOLT07", "UseUgyfelKod": "0", "DefBoltKod": "B9", "DefUgynokKod": "U07",
                     "UseUgynokKod": "0", "CheckKeszlet": "0"}.items():
            rc, _, err = admin("set-setting", "--dir", cls.dir, k, v)
            assert rc == 0, err
        data = os.path.join(cls.dir, "Data")
        products = {r["KOD"]: r for r in DBF(os.path.join(data, "termek.dbf"), encoding="cp1250")}
        # Three products of each of three sources: every run records three orders.
        picks, per_source = [], collections.Counter()
        for b in DBF(os.path.join(data, "vonalkod.dbf"), encoding="cp1250"):
            src = products[b["TER_KOD"]]["CEGKOD"]
            if per_source[src] < 3 and b["TER_KOD"] not in {p[1] for p in picks} and (src in per_source or len(per_source) < 3):
                per_source[src] += 1
                picks.append((b["VONALKOD"], b["TER_KOD"]))
        assert len(per_source) == 3, per_source
        cls.ltr = os.path.join(cls.tmp, "leltar.ltr")
        with open(cls.ltr, "wb") as f:
            f.write("".join("%d;%s;x;y;%d\r\n" % (i, code, i + 2) for i, (code, _) in enumerate(picks)).encode("cp1250"))
        cls.env_slow = dict(os.environ, KB_TEST_SAVE_PAUSE_MS=str(PAUSE_MS))
        cls.env = {k: v for k, v in os.environ.items() if k != "KB_TEST_SAVE_PAUSE_MS"}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    # ------------------------------------------------------------------ reading the folder

    def state(self):
        data = os.path.join(self.dir, "Data")
        megfej, self.uncounted = rows(os.path.join(data, "megfej.dbf"))
        arhiv, _ = rows(os.path.join(data, "arhivmegfej.dbf"))
        counter = {r["ID"].strip(): int(r["SORSZAM"]) for r in rows(os.path.join(data, "sorszam.dbf"))[0]}
        tetel = os.path.join(data, "Tetel")
        files = os.listdir(tetel) if os.path.isdir(tetel) else []
        return megfej, arhiv, counter, tetel, files

    def check(self, label, seen):
        """The invariants after a kill or a run; seen carries what earlier checks saw."""
        megfej, arhiv, counter, tetel, files = self.state()
        self.assertLessEqual(self.uncounted, 1, "%s: more than one record after the counted ones" % label)
        numbers = [r["BIZSORSZAM"].strip() for r in megfej + arhiv]
        dup = [n for n, c in collections.Counter(numbers).items() if c > 1]
        self.assertFalse(dup, "%s: numbers stored twice: %s" % (label, dup))
        for r in megfej:
            n = r["BIZSORSZAM"].strip()
            self.assertRegex(n, r"^BOLT07-\d\d-\d{5,}$", label)
            self.assertEqual(int(n.rsplit("-", 1)[1]), r["SORSZAM"], label)
            if n not in seen["numbers"]:
                # a new number is above every number handed out before
                self.assertGreater(r["SORSZAM"], seen["highest"], "%s: %s went back" % (label, n))
        for n in numbers:
            seen["numbers"].add(n)
        seen["highest"] = max([seen["highest"]] + [r["SORSZAM"] for r in megfej])
        for key, value in counter.items():
            self.assertGreaterEqual(value, seen["counter"].get(key, 0), "%s: the counter %s went back" % (label, key))
            self.assertGreater(value, max([0] + [r["SORSZAM"] for r in megfej if str(r["EV"]) == key[-4:]]), label)
        seen["counter"] = counter
        docs = {f[:-4] for f in files if f.endswith(".mgr")}
        for n in docs:
            with open(os.path.join(tetel, n + ".mgr"), "rb") as f:
                body = f.read()
            self.assertTrue(body.endswith(TRAILER), "%s: %s.mgr is not whole" % (label, n))
            self.assertIn(("BIZSORSZAM(%d)=%s\r\n" % (len(n), n)).encode(), body, label)
        self.assertLessEqual(docs, set(numbers), "%s: a document without its header row" % label)
        without = {r["BIZSORSZAM"].strip() for r in megfej if not r["STATE"]} - docs
        return megfej, counter, files, docs, without

    def phase(self, before_rows, before_counter, megfej, counter, files, without):
        new_rows = len(megfej) - before_rows
        taken = sum(counter.values()) - sum(before_counter.values())
        fresh = without - self.orphans
        self.orphans |= without
        if fresh:
            n = max(fresh)
            if n + ".mgr.uj" in files:
                return "document whole under its side name"
            if any(f.startswith(n + ".mgr.") for f in files):
                return "document being written"
            return "header stored, document not begun"
        if taken > new_rows:
            return "header row written, its count not" if self.uncounted else "number taken, header not stored"
        if new_rows:
            return "between orders"
        return "before the first write"

    # ------------------------------------------------------------------ the campaign

    def completing_run(self, label, seen):
        tetel = os.path.join(self.dir, "Data", "Tetel")
        _, _, _, _, without_before = self.check(label + " (before)", seen)
        sides = [f for f in os.listdir(tetel) if ".mgr." in f] if os.path.isdir(tetel) else []
        old = time.time() - 120  # the restart comes later than the side files' minimum age
        for f in sides:
            os.utime(os.path.join(tetel, f), (old, old))
        whole_sides = {f[:-7] for f in sides if f.endswith(".mgr.uj")}
        rc, out, err = admin("order-import", self.dir, self.ltr, env=self.env)
        self.assertEqual(rc, 0, "%s: %s" % (label, err))
        self.assertEqual(len(out.splitlines()), 3, label)
        megfej, _, files, docs, without = self.check(label, seen)
        self.assertFalse([f for f in files if ".mgr." in f], label + ": side files left")
        self.assertEqual(self.uncounted, 0, label + ": a record after the counted ones was not written over")
        # Whole side files became the documents of their orders; the rest is named to the user.
        self.assertLessEqual(whole_sides & without_before, docs, label)
        self.assertEqual(without, without_before - whole_sides, label)
        named = set()
        for line in err.splitlines():
            m = re.search(r"Dokumentum nélküli megrendelés[^:]*: (.*)$", line)
            if m:
                named |= set(m.group(1).split(", "))
        self.assertEqual(named, without, label + ": orders without a document not named at the start:\n" + err)
        self.reported |= without
        return len(whole_sides & without_before)

    def test_kills_at_random_moments(self):
        seed = int(os.environ.get("KB_ORDER_KILL_SEED", str(int(time.time()))))
        rnd = random.Random(seed)
        seen = {"numbers": set(), "highest": 0, "counter": {}}
        self.reported = set()
        self.orphans = set()
        # How long a run takes: kills are drawn over it.
        self.completing_run("first run", seen)
        t_run = RUN_LIMIT
        for _ in range(2):
            t0 = time.monotonic()
            rc, _, err = admin("order-import", self.dir, self.ltr, env=self.env_slow)
            t_run = min(t_run, time.monotonic() - t0)
            self.assertEqual(rc, 0, err)
        self.check("measured runs", seen)

        phases = collections.Counter()
        completed = restarts = 0
        for k in range(ROUNDS):
            megfej, counter, _, _, _ = self.check("before kill %d" % k, seen)
            p = subprocess.Popen([ADMIN, "order-import", self.dir, self.ltr], env=self.env_slow,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(rnd.uniform(0.0, t_run * 1.05))
            p.send_signal(signal.SIGKILL)
            p.wait(timeout=30)
            label = "kill %d (seed %d)" % (k, seed)
            after = self.check(label, seen)
            phases[self.phase(len(megfej), counter, *after[0:3], after[4])] += 1
            if rnd.random() < 0.25 or k == ROUNDS - 1:
                completed += self.completing_run("restart after " + label, seen)
                restarts += 1
        print("order kill campaign: %d kills, %d completing restarts, run %.3f s with %d ms pauses, seed %d; "
              "%d documents put in place from their side files, %d orders named without a document; phases: %s"
              % (ROUNDS, restarts, t_run, PAUSE_MS, seed, completed, len(self.reported), dict(phases)))


if __name__ == "__main__":
    unittest.main(verbosity=2)
