#!/usr/bin/python3
"""kelobolt-admin orders: the order headers of a program folder, one JSON object per line.

Tables are written with python3-dbf and compared with what python3-dbfread reads from them; the
documents' item counts and totals with the independent document reader mgr_read.py.
"""
import datetime
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import warnings

import dbf
import dbfread

sys.path.insert(0, os.path.dirname(__file__))
import mgr_read  # noqa: E402

BIN = os.environ.get("KB_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
ADMIN = os.path.join(BIN, "kelobolt-admin")

FIELDS = ("BIZSORSZAM C(20); EV N(4,0); SORSZAM N(10,0); UGYFELKOD C(20); UGYFELNEV C(50); IRSZAM C(10); "
          "VAROS C(50); UTCA C(50); BOLTKOD C(20); UGYNOKKOD C(20); MEGJ1 C(128); MEGJ2 C(128); KELT D; "
          "IDO C(5); SZALLHAT D; NETTO N(18,2); BRUTTO N(18,2); STATE N(4,0); SRCKOD C(20); SRCNEV C(50); "
          "ELKULDVE D; JELOL L")


def declarations():
    text = "\r\n[Options]\r\nId=\r\nHashCode=\r\n"
    for table in ("FEJ", "TETEL"):
        text += "\r\n[Table]\r\nNAME=%s\r\nSQLTABLENAME=\r\nKEYFIELDNAMES=\r\nSRCFILENAME=\r\n" % table
    fields = [("FEJ", "BIZSORSZAM", "String"), ("TETEL", "KOD", "String"), ("TETEL", "NEV", "String")]
    fields += [("TETEL", f, "Float") for f in ("RENDMENNY", "EAR", "BRUTTOEAR", "NETTO", "BRUTTO")]
    for table, name, kind in fields:
        text += ("\r\n[Field]\r\nTable=%s\r\nName=%s\r\nDataType=%s\r\nMemo=\r\nSize=0\r\nSqlFieldName=\r\n"
                 % (table, name, kind))
    return text


def document(n, items):
    body = declarations() + "\r\n[REC.FEJ]\r\nBIZSORSZAM(%d)=%s\r\n" % (len(n), n)
    for k, (net, gross) in enumerate(items):
        name = "Őszibarack %d" % k
        body += ("\r\n[REC.TETEL]\r\nKOD(6)=T%05d\r\nNEV(%d)=%s\r\nRENDMENNY=%d\r\nEAR=%s\r\nBRUTTOEAR=%s\r\n"
                 "NETTO=%s\r\nBRUTTO=%s\r\n" % (k, len(name.encode("cp1250")), name, k + 1, net, gross, net, gross))
    return (body + "[<MEGRENDELES_VEGE>]").encode("cp1250")


def make_table(path, rows, deleted=()):
    t = dbf.Table(path, FIELDS, codepage="cp1250", dbf_type="db3")
    t.open(mode=dbf.READ_WRITE)
    for r in rows:
        t.append({k.lower(): v for k, v in r.items() if v is not None})
    for i in deleted:
        dbf.delete(t[i])
    t.close()


def expected_value(v):
    if isinstance(v, datetime.date):
        return v.isoformat()
    if isinstance(v, str):
        v = v.strip()
        return v or None
    if isinstance(v, bool) or v is None:
        return v
    return float(v)


def document_totals(path):
    if not os.path.exists(path):
        return False, 0, 0.0, 0.0
    doc = mgr_read.read(path)
    items = [values for table, values in doc["records"] if table.upper() == "TETEL"]
    net = round(sum(v for values in items for name, _, v in values if name == "NETTO"), 2)
    gross = round(sum(v for values in items for name, _, v in values if name == "BRUTTO"), 2)
    return True, len(items), net, gross


class AdminOrdersTest(unittest.TestCase):
    def setUp(self):
        warnings.simplefilter("ignore", ResourceWarning)  # the document reader leaves files to the collector
        self.dir = tempfile.mkdtemp(prefix="kborders-")
        self.data = os.path.join(self.dir, "Data")
        os.makedirs(os.path.join(self.data, "Tetel", "Arhiv"))
        d = datetime.date
        self.rows = [
            {"BIZSORSZAM": "BOLT01-24-00001", "EV": 2024, "SORSZAM": 1, "UGYFELKOD": "V1", "UGYFELNEV": "Árvíztűrő Kft.",
             "KELT": d(2024, 3, 1), "IDO": "09:15", "NETTO": 30, "BRUTTO": 38.1, "STATE": 1,
             "SRCKOD": "C1", "SRCNEV": "Szállító", "ELKULDVE": d(2024, 3, 2), "JELOL": False},
            {"BIZSORSZAM": "BOLT01-24-00002", "EV": 2024, "SORSZAM": 2, "KELT": d(2024, 3, 5),
             "SZALLHAT": d(2024, 3, 9), "NETTO": 10.5, "STATE": 0, "MEGJ1": "Reggel"},
            {"BIZSORSZAM": "BOLT01-24-00003", "EV": 2024, "SORSZAM": 3, "KELT": d(2024, 3, 6)},  # deleted
            {"BIZSORSZAM": "BOLT01-24-00004", "EV": 2024, "SORSZAM": 4, "KELT": d(2024, 3, 7)},  # STATE empty
            {"BIZSORSZAM": "BOLT01-24-00005", "EV": 2024, "SORSZAM": 5, "KELT": d(2024, 3, 8), "STATE": 0},
        ]
        make_table(os.path.join(self.data, "megfej.dbf"), self.rows, deleted=[2])
        docs = {"BOLT01-24-00001": [("10", "12.7"), ("20", "25.4")], "BOLT01-24-00002": [("10.5", "13.34")],
                "BOLT01-24-00003": [("1", "1.27")]}
        for n, items in docs.items():
            with open(os.path.join(self.data, "Tetel", n + ".mgr"), "wb") as f:
                f.write(document(n, items))
        # BOLT01-24-00004 has no document; BOLT01-24-00005 a damaged one
        with open(os.path.join(self.data, "Tetel", "BOLT01-24-00005.mgr"), "wb") as f:
            f.write(document("BOLT01-24-00005", [("7", "8.89")]).replace(
                b"DataType=Float", b"DataType=DateTime", 1).replace(b"RENDMENNY=1", b"RENDMENNY=2024.13.45 99:99"))
        make_table(os.path.join(self.data, "arhivmegfej.dbf"),
                   [{"BIZSORSZAM": "BOLT01-23-00900", "EV": 2023, "SORSZAM": 900, "KELT": d(2023, 5, 1), "STATE": 1}])
        with open(os.path.join(self.data, "Tetel", "Arhiv", "BOLT01-23-00900.mgr"), "wb") as f:
            f.write(document("BOLT01-23-00900", [("100", "127"), ("0.01", "0.01"), ("5", "6.35")]))

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def admin(self, *args):
        return subprocess.run([ADMIN, "orders", *args], capture_output=True, text=True, timeout=60)

    def listed(self, *args):
        p = self.admin(self.dir, *args)
        self.assertEqual(p.returncode, 0, p.stderr)
        return [json.loads(line) for line in p.stdout.splitlines()]

    def check_against_readers(self, listed, table, folder):
        rows = list(dbfread.DBF(os.path.join(self.data, table), encoding="cp1250"))
        by_number = {r["BIZSORSZAM"]: r for r in rows}
        for obj in listed:
            row = by_number[obj["BIZSORSZAM"]]
            for name, value in row.items():
                want = expected_value(value)
                self.assertEqual(obj.get(name), want, (obj["BIZSORSZAM"], name))
            if obj["BIZSORSZAM"] == "BOLT01-24-00005":
                read, count, net, gross = False, 0, 0.0, 0.0  # damaged: no items rather than some
            else:
                read, count, net, gross = document_totals(os.path.join(self.data, folder, obj["BIZSORSZAM"] + ".mgr"))
            self.assertEqual((obj["document"], obj["items"], obj["items_netto"], obj["items_brutto"]),
                             (read, count, net, gross), obj["BIZSORSZAM"])

    def test_every_live_row_with_its_document(self):
        listed = self.listed()
        self.assertEqual([o["BIZSORSZAM"] for o in listed],
                         ["BOLT01-24-00001", "BOLT01-24-00002", "BOLT01-24-00004", "BOLT01-24-00005"])
        self.check_against_readers(listed, "megfej.dbf", "Tetel")
        self.assertEqual(listed[0]["items"], 2)
        self.assertEqual(listed[0]["items_brutto"], 38.1)
        self.assertEqual(listed[0]["UGYFELNEV"], "Árvíztűrő Kft.")

    def test_state_filter(self):
        cases = [("new", ["BOLT01-24-00002", "BOLT01-24-00004", "BOLT01-24-00005"]),  # empty STATE is new
                 ("sent", ["BOLT01-24-00001"]),
                 ("all", ["BOLT01-24-00001", "BOLT01-24-00002", "BOLT01-24-00004", "BOLT01-24-00005"])]
        for state, numbers in cases:
            with self.subTest(state=state):
                self.assertEqual([o["BIZSORSZAM"] for o in self.listed("--state", state)], numbers)

    def test_archive(self):
        listed = self.listed("--archive", "--state", "sent")
        self.assertEqual([o["BIZSORSZAM"] for o in listed], ["BOLT01-23-00900"])
        self.check_against_readers(listed, "arhivmegfej.dbf", "Tetel/Arhiv")
        self.assertEqual((listed[0]["items"], listed[0]["items_netto"]), (3, 105.01))

    def test_refusals(self):
        cases = [
            ([], "Használat"),
            ([self.dir, "--state", "elküldött"], "Ismeretlen állapot"),
            ([self.dir, "--bogus"], "Ismeretlen"),
            ([os.path.join(self.dir, "nincs")], "Nem programmappa"),
        ]
        for args, text in cases:
            with self.subTest(args=args):
                p = self.admin(*args)
                self.assertEqual(p.returncode, 1)
                self.assertIn(text, p.stderr)
                self.assertEqual(p.stdout, "")
        os.remove(os.path.join(self.data, "arhivmegfej.dbf"))
        p = self.admin(self.dir, "--archive")
        self.assertEqual(p.returncode, 1)
        self.assertIn("Nincs megrendelés tábla", p.stderr)


if __name__ == "__main__":
    unittest.main()
