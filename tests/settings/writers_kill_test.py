#!/usr/bin/python3
"""The grid-layout writer (Data/grids.ini) and the settings writer killed at random moments.

writers_worker saves two versions of the layouts and of the settings file in turn, as fast as it
can, until it is killed with SIGKILL; after every kill each file is exactly one of the two
versions (nothing lost, nothing half-written). A kill may leave the whole-file save's temporary
beside it; the next start removes those that are old enough.

KB_WRITERS_KILL_ROUNDS sets the number of kills (default 60), KB_WRITERS_KILL_SEED the seed.
"""
import collections
import os
import random
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

WORKER = os.path.join(os.environ["KB_BIN_DIR"], "..", "tests", "bin", "writers_worker")
ROUNDS = int(os.environ.get("KB_WRITERS_KILL_ROUNDS", "60"))


def read(path):
    with open(path, "rb") as f:
        return f.read()


class WritersKillTest(unittest.TestCase):
    def test_kills_at_random_moments(self):
        seed = int(os.environ.get("KB_WRITERS_KILL_SEED", str(int(time.time()))))
        rnd = random.Random(seed)
        tmp = tempfile.mkdtemp(prefix="kb-writers-kill-")
        try:
            seen = collections.Counter()
            temps = {"grids": set(), "settings": set()}
            for k in range(ROUNDS):
                p = subprocess.Popen([WORKER, tmp], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
                try:
                    line = p.stdout.readline().decode().split()
                    self.assertEqual(line[:1], ["READY"], "the worker did not start (round %d)" % k)
                    time.sleep(rnd.uniform(0.0, 0.05))
                finally:
                    p.send_signal(signal.SIGKILL)
                    p.wait(timeout=30)
                    p.stdout.close()
                self.assertEqual(p.returncode, -signal.SIGKILL, "the worker stopped by itself (round %d)" % k)
                label = "kill %d (seed %d)" % (k, seed)
                for name, path in (("grids", os.path.join(tmp, "Data", "grids.ini")), ("settings", os.path.join(tmp, line[1]))):
                    versions = {read(os.path.join(tmp, "ref", "%s-%s.ini" % (name, v))): v for v in "AB"}
                    self.assertEqual(len(versions), 2)
                    got = read(path)
                    self.assertIn(got, versions, "%s: %s is neither version (%d bytes)" % (label, name, len(got)))
                    seen[name + " " + versions[got]] += 1
                    folder, base = os.path.split(path)
                    left = [f for f in os.listdir(folder) if f != base and f.lower().startswith(base.lower())]
                    # Only a whole-file save's temporary (name + "." + six characters) may be left.
                    self.assertEqual([f for f in left if not re.fullmatch(re.escape(base) + r"\.[A-Za-z0-9]{6}", f)], [], label)
                    temps[name] |= set(os.path.join(folder, f) for f in left)
            # The next start removes the temporaries once they are a minute old (and only then:
            # a younger one may be another program's save under way).
            left = set().union(*temps.values())
            old = time.time() - 120
            for f in left:
                if os.path.exists(f):
                    os.utime(f, (old, old))
            p = subprocess.Popen([WORKER, tmp], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            try:
                self.assertEqual(p.stdout.readline().decode().split()[:1], ["READY"])
            finally:
                p.send_signal(signal.SIGKILL)
                p.wait(timeout=30)
                p.stdout.close()
            self.assertEqual([f for f in left if os.path.exists(f) and os.path.getmtime(f) < time.time() - 60], [],
                             "aged temporaries not removed")
            print("writers kill campaign: %d kills, seed %d, found after the kill: %s; %d temporaries left by kills, "
                  "removed by the next start" % (ROUNDS, seed, dict(seen), len(left)))
        finally:
            shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    unittest.main(verbosity=2)
