#!/usr/bin/python3
"""kelobolt-admin order-import, end to end and checked from outside.

Sample master data from make-sample, an inventory file built here from vonalkod.dbf, the order
recorded by the command; megfej.dbf read with dbfread, the documents with the independent
reader of tests/orders, the prices recomputed here from termek.dbf.
"""
import datetime
import json
import os
import subprocess
import sys
import tempfile
import unittest
from decimal import ROUND_HALF_UP, Decimal

from dbfread import DBF

HERE = os.path.dirname(os.path.abspath(__file__))
BIN = os.environ.get("KB_BIN_DIR", os.path.join(HERE, "../../build/bin"))
ADMIN = os.path.join(BIN, "kelobolt-admin")
MGR_READ = os.path.join(HERE, "../orders/mgr_read.py")


def run(*args, timeout=120):
    p = subprocess.run([ADMIN, *args], capture_output=True, text=True, timeout=timeout)
    return p.returncode, p.stdout, p.stderr


def round2(x):
    # Money rounding: two decimals, halves away from zero (on the shortest decimal form).
    d = Decimal(repr(x))
    sign = -1 if d < 0 else 1
    return float(sign * abs(d).quantize(Decimal("0.01"), rounding=ROUND_HALF_UP))


def read_mgr(path):
    p = subprocess.run([sys.executable, MGR_READ, path], capture_output=True, text=True, timeout=60)
    if p.returncode != 0:
        raise AssertionError(p.stderr)
    return json.loads(p.stdout)


class OrderImport(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="kb-order-import-")
        cls.master = os.path.join(cls.tmp.name, "master")
        rc, out, err = run("make-sample", cls.master, "--products", "400", "--seed", "7")
        assert rc == 0, err
        data = os.path.join(cls.master, "Data")
        cls.products = {r["KOD"]: r for r in DBF(os.path.join(data, "termek.dbf"), encoding="cp1250")}
        cls.barcodes = list(DBF(os.path.join(data, "vonalkod.dbf"), encoding="cp1250"))
        cls.customers = [r for r in DBF(os.path.join(data, "vevo.dbf"), encoding="cp852") if r["VTP2"] == "AKT"]

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def folder(self, name, settings=None):
        """A program folder with the sample data and settings written by set-setting."""
        d = os.path.join(self.tmp.name, name)
        os.makedirs(os.path.join(d, "Data"))
        for f in os.listdir(os.path.join(self.master, "Data")):
            with open(os.path.join(self.master, "Data", f), "rb") as src, open(os.path.join(d, "Data", f), "wb") as dst:
                dst.write(src.read())
        base = {"RendeloID": "BOLT07", "UseUgyfelKod": "1", "DefBoltKod": "B9", "DefUgynokKod": "U07",
                "UseUgynokKod": "0", "UseKartonAr": "1", "CheckKeszlet": "0"}
        base.update(settings or {})
        for k, v in base.items():
            rc, _, err = run("set-setting", "--dir", d, k, v)
            self.assertEqual(rc, 0, err)
        return d

    def write_ltr(self, folder, lines, encoding="cp1250", end="\r\n"):
        path = os.path.join(folder, "leltar.ltr")
        with open(path, "wb") as f:
            f.write(end.join(lines).encode(encoding) + end.encode())
        return path

    def pick(self):
        """Barcodes of products of at least two sources, one per product."""
        seen, picks = set(), []
        for b in self.barcodes:
            kod = b["TER_KOD"]
            if kod in seen:
                continue
            seen.add(kod)
            picks.append((b["VONALKOD"], self.products[kod]))
            if len(picks) == 12:
                break
        self.assertGreater(len({p["CEGKOD"] for _, p in picks}), 1)
        return picks

    def expected(self, quantities):
        """Expected orders per source: {CEGKOD: [(KOD, q, ear, netto, brutto)]}, in order of first appearance."""
        orders = {}
        for kod, q in quantities.items():
            p = self.products[kod]
            carton = p["KARSZORZO"] or 0
            ear = p["KARNEAR"] if q >= carton else p["DBNEAR"]
            netto = round2(q * ear)
            brutto = round2(netto + round2(netto / 100 * p["AFA_KULCS"]))
            orders.setdefault(p["CEGKOD"], []).append((kod, q, ear, netto, brutto))
        return orders

    def test_records_one_order_per_source_as_the_window_does(self):
        d = self.folder("e2e")
        picks = self.pick()
        lines, quantities = [], {}
        for i, (code, p) in enumerate(picks):
            q = 3 + i
            lines.append(f"{i};{code};x;y;{q}")
            quantities[p["KOD"]] = q
        # A later line wins, 0 removes, a decimal point removes, odd lines are ignored.
        lines.append(f"9;{picks[0][0].lower()};x;y;25")
        quantities[picks[0][1]["KOD"]] = 25
        lines.append(f"9;{picks[1][0]};x;y;0")
        del quantities[picks[1][1]["KOD"]]
        lines.append(f"9;{picks[2][0]};x;y;2.5")
        del quantities[picks[2][1]["KOD"]]
        lines.append(f"9;{picks[3][0]};x;y;1;extra")
        lines.append("9;NINCS-ILYEN;x;y;4")
        ltr = self.write_ltr(d, lines, end="\n")
        # The shop's unfinished order in the window is not touched.
        working = os.path.join(d, "Data", "temptetel.fdb")
        with open(working, "wb") as f:
            f.write(b"\r\n[REC]\r\nKOD(2)=ZZ\r\n")
        customer = self.customers[0]
        rc, out, err = run("order-import", d, ltr, "--customer", customer["VKOD"], "--agent", "IGNORED",
                           "--deadline", "2026.12.24", "--remark", "Hétfőre", timeout=300)
        self.assertEqual(rc, 0, err)
        with open(working, "rb") as f:
            self.assertEqual(f.read(), b"\r\n[REC]\r\nKOD(2)=ZZ\r\n")

        want = self.expected(quantities)
        printed = [l.split("\t") for l in out.splitlines()]
        self.assertEqual([p[1] for p in printed], list(want.keys()))
        rows = list(DBF(os.path.join(d, "Data", "megfej.dbf"), encoding="cp1250"))
        self.assertEqual([r["BIZSORSZAM"] for r in rows], [p[0] for p in printed])
        serials = [int(r["SORSZAM"]) for r in rows]
        self.assertEqual(serials, list(range(serials[0], serials[0] + len(rows))))
        today = datetime.date.today()
        for row, line, (src, items) in zip(rows, printed, want.items()):
            self.assertEqual(row["SRCKOD"], src)
            self.assertEqual(int(line[2]), len(items))
            self.assertAlmostEqual(row["NETTO"], sum(i[3] for i in items), places=2)
            self.assertAlmostEqual(row["BRUTTO"], sum(i[4] for i in items), places=2)
            self.assertAlmostEqual(float(line[3]), row["NETTO"], places=2)
            self.assertAlmostEqual(float(line[4]), row["BRUTTO"], places=2)
            self.assertEqual(row["UGYFELKOD"], customer["VKOD"])
            self.assertEqual(row["UGYFELNEV"], customer["VNEV"])
            self.assertEqual(row["VAROS"], customer["VVAR"])
            self.assertEqual(row["BOLTKOD"], "B9")
            self.assertEqual(row["UGYNOKKOD"], "U07")  # the agent field is not in use
            self.assertEqual(row["MEGJ1"], "Hétfőre")
            self.assertEqual(row["SZALLHAT"], datetime.date(2026, 12, 24))
            self.assertEqual(row["KELT"], today)
            self.assertEqual(row["STATE"], 0)
            doc = read_mgr(os.path.join(d, "Data", "Tetel", row["BIZSORSZAM"] + ".mgr"))
            self.assertEqual(doc["trailer"], "[<MEGRENDELES_VEGE>]")
            recs = doc["records"]
            self.assertEqual(recs[0][0], "FEJ")
            got = [(dict((k, v) for k, _, v in r[1])) for r in recs[1:]]
            self.assertEqual([g["KOD"] for g in got], [i[0] for i in items])
            for g, i in zip(got, items):
                self.assertEqual(g["RENDMENNY"], i[1])
                self.assertAlmostEqual(g["EAR"], i[2], places=6)
                self.assertAlmostEqual(g["NETTO"], i[3], places=6)
                self.assertAlmostEqual(g["BRUTTO"], i[4], places=6)
                self.assertEqual(g["CEGKOD"], src)

    def test_check_applies_the_rules_of_the_settings(self):
        d = self.folder("check", {"UseMinRend": "1", "CheckKarton": "2", "CheckKeszlet": "0"})
        minimum = next((c, p) for c, p in ((b["VONALKOD"], self.products[b["TER_KOD"]]) for b in self.barcodes)
                       if (p["MINRMENNY"] or 0) > 1 and not p["KARSZORZO"])
        carton = next((c, p) for c, p in ((b["VONALKOD"], self.products[b["TER_KOD"]]) for b in self.barcodes)
                      if not p["MINRMENNY"] and (p["KARSZORZO"] or 0) > 1)
        m = minimum[1]["MINRMENNY"]
        ltr = self.write_ltr(d, [f"1;{minimum[0]};x;y;{m + 1}", f"1;{carton[0]};x;y;{carton[1]['KARSZORZO'] + 1}"])
        rc, out, err = run("order-import", d, ltr, "--check", timeout=300)
        self.assertEqual(rc, 0, err)
        self.assertIn(f"Figyelmeztetés: Min.rendelési menny:{m}", err)
        self.assertIn(f"Hiba: Nem egész karton! 1 karton = {carton[1]['KARSZORZO']} db", err)
        docs = [read_mgr(os.path.join(d, "Data", "Tetel", l.split("\t")[0] + ".mgr")) for l in out.splitlines()]
        items = {dict((k, v) for k, _, v in r[1])["KOD"]: dict((k, v) for k, _, v in r[1])["RENDMENNY"]
                 for doc in docs for r in doc["records"][1:]}
        self.assertEqual(items, {minimum[1]["KOD"]: m})

    def test_bad_input_exits_with_a_hungarian_message(self):
        good = self.folder("bad-good")
        code = self.barcodes[0]["VONALKOD"]
        ltr = self.write_ltr(good, [f"1;{code};x;y;3"])
        no_id = self.folder("bad-noid", {"RendeloID": ""})
        no_products = self.folder("bad-noproducts")
        os.remove(os.path.join(no_products, "Data", "termek.dbf"))
        required = self.folder("bad-required", {"KotelezoUgyfelkod": "1"})
        nothing = self.folder("bad-nothing")
        nothing_ltr = self.write_ltr(nothing, ["1;NINCS;x;y;3", "csak egy sor"])
        cases = [
            ("missing folder", [os.path.join(self.tmp.name, "nincs"), ltr], "A programmappa nem található"),
            ("missing file", [good, os.path.join(good, "nincs.ltr")], "A leltárfájl nem található"),
            ("a folder as file", [good, os.path.join(good, "Data")], "A leltárfájl nem található"),
            ("no orderer identifier", [no_id, ltr], "Nincs kitöltve a rendelésazonosító!"),
            ("no products", [no_products, ltr], "Nincsenek termékek"),
            ("mandatory customer", [required, ltr], "Kötelező az ügyfélkód kitöltése!"),
            ("nothing to record", [nothing, nothing_ltr], "egyetlen tétel sem"),
            ("bad deadline", [good, ltr, "--deadline", "2026.13.01"], "Hibás szállítási határidő"),
            ("unknown switch", [good, ltr, "--nope"], "Ismeretlen vagy hiányos kapcsoló"),
        ]
        for name, args, message in cases:
            with self.subTest(name):
                rc, out, err = run("order-import", *args)
                self.assertEqual(rc, 1)
                self.assertIn(message, err)
                self.assertEqual(out, "")
        for folder in (good, no_id, no_products, required, nothing):
            megfej = os.path.join(folder, "Data", "megfej.dbf")
            if os.path.exists(megfej):
                self.assertEqual(list(DBF(megfej)), [], folder)

    def test_utf8_inventory_file(self):
        d = self.folder("utf8")
        code, product = self.barcodes[5]["VONALKOD"], self.products[self.barcodes[5]["TER_KOD"]]
        path = os.path.join(d, "leltar.ltr")
        with open(path, "wb") as f:
            f.write("\ufeff1;Árvíztűrő;x;y;1\r".encode("utf-8") + f"1;{code};x;y;4\r".encode())
        rc, out, err = run("order-import", d, path)
        self.assertEqual(rc, 0, err)
        self.assertIn("1 ismeretlen vonalkód", err)
        self.assertEqual(out.split("\t")[1], product["CEGKOD"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
