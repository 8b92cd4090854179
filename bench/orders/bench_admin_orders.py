#!/usr/bin/python3
# kelobolt-admin orders over N generated orders (half sent), each with a 20-item document:
# the best of three runs, process start included.  Usage: bench_admin_orders.py [BIN] [N]
import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import time
import warnings

warnings.simplefilter("ignore", ResourceWarning)
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "../../tests/orders"))
import admin_orders_test as t
BIN = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "../../build/bin")
n = int(sys.argv[2]) if len(sys.argv) > 2 else 5000
d = tempfile.mkdtemp(prefix="kbmeasure-")
data = os.path.join(d, "Data"); os.makedirs(os.path.join(data, "Tetel", "Arhiv"))
rows = [{"BIZSORSZAM": "BOLT01-24-%05d" % i, "EV": 2024, "SORSZAM": i, "KELT": datetime.date(2024, 1, 1), "STATE": i % 2} for i in range(1, n + 1)]
t.make_table(os.path.join(data, "megfej.dbf"), rows)
doc_items = [("%d.5" % k, "%d.35" % k) for k in range(20)]
for r in rows:
    with open(os.path.join(data, "Tetel", r["BIZSORSZAM"] + ".mgr"), "wb") as f:
        f.write(t.document(r["BIZSORSZAM"], doc_items))
best = None
for _ in range(3):
    t0 = time.monotonic()
    p = subprocess.run([os.path.join(BIN, "kelobolt-admin"), "orders", d], capture_output=True, text=True)
    el = time.monotonic() - t0
    assert p.returncode == 0, p.stderr
    best = el if best is None else min(best, el)
print("orders=%d lines=%d best_of_3=%.2fs" % (n, len(p.stdout.splitlines()), best))
shutil.rmtree(d)
