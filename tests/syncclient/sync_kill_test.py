#!/usr/bin/python3
"""The sync client killed during downloads: keloftpsync-run mirrors a folder of a real pyftpdlib
server (files of some megabytes, so that most of a run is transfers) and is killed with SIGKILL at
a random moment over the measured length of a run.

After every kill each local file is whole, either the old version or the new one, and nothing but
the client's own hidden temporaries (".~kfsync-*.part") is beside them. A restart then finishes
the mirror; it removes temporaries that have lain untouched long enough (their times are put back
20 minutes before some restarts) and leaves fresh ones alone, as another running copy may own them.

KB_SYNC_KILL_ROUNDS sets the number of kills (default 30), KB_SYNC_KILL_SEED the seed.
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

BIN = os.environ["KB_BIN_DIR"]
SERVERS = os.path.join(os.environ["KB_SOURCE_DIR"], "tests", "syncclient", "ftp_test_servers.py")
ROUNDS = int(os.environ.get("KB_SYNC_KILL_ROUNDS", "30"))
TEMP = re.compile(r"^\.~kfsync-.*\.part$")


def read(path):
    with open(path, "rb") as f:
        return f.read()


class SyncKillTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="kb-sync-kill-")
        cls.prog = os.path.join(cls.tmp, "prog")
        os.makedirs(cls.prog)
        shutil.copy2(os.path.join(BIN, "keloftpsync-run"), cls.prog)
        remote = os.path.join(cls.tmp, "remote", "pub")
        os.makedirs(remote)
        rnd = random.Random(5)
        cls.new, cls.old = {}, {}
        for i in range(8):
            name = "adat%d.bin" % i
            cls.new[name] = rnd.randbytes(1000000 + 370000 * i)
            with open(os.path.join(remote, name), "wb") as f:
                f.write(cls.new[name])
            if i < 6:  # the last two are not there yet
                cls.old[name] = bytes([i]) * (1000 + 333 * i)
        portfile = os.path.join(cls.tmp, "ftp.port")
        cls.server = subprocess.Popen(["/usr/bin/python3", SERVERS, "pyftpd", os.path.join(cls.tmp, "remote"), "u", "p",
                                       portfile])
        for _ in range(750):
            if os.path.exists(portfile) or cls.server.poll() is not None:
                break
            time.sleep(0.02)
        if not os.path.exists(portfile):
            cls.tearDownClass()
            raise RuntimeError("the FTP server did not start within 15 s")
        port = int(read(portfile))
        pw = subprocess.run([os.path.join(BIN, "kelobolt-admin"), "encrypt", "--key", "sync", "p"], capture_output=True,
                            text=True, check=True, timeout=60).stdout.strip()
        with open(os.path.join(cls.prog, "KeloFtpSync.ini"), "w", newline="") as f:
            f.write("[Desktop]\r\nRefreshSec=0\r\n[FTPITEM1]\r\nServer=127.0.0.1\r\nUser=u\r\nPassword=%s\r\nPort=%d\r\n"
                    "Passive=1\r\nActive=1\r\nDirCount=1\r\nFileMask1=*.bin\r\nActive1=1\r\nFtpDir1=/pub\r\n"
                    "LocalDir1=..Data\r\n" % (pw, port))
        cls.data = os.path.join(cls.prog, "Data")

    @classmethod
    def tearDownClass(cls):
        cls.server.send_signal(signal.SIGTERM)
        cls.server.wait(timeout=10)
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def reset(self):
        shutil.rmtree(self.data, ignore_errors=True)
        os.makedirs(self.data)
        for name, data in self.old.items():
            with open(os.path.join(self.data, name), "wb") as f:
                f.write(data)

    def run_client(self):
        p = subprocess.run([os.path.join(self.prog, "keloftpsync-run")], capture_output=True, text=True, timeout=120)
        self.assertEqual(p.returncode, 0, p.stderr)

    def check(self, label, finished):
        """Every file old or new and whole; answers the temporaries and how many files are new."""
        names = os.listdir(self.data)
        temps = [n for n in names if TEMP.match(n)]
        files = sorted(set(names) - set(temps))
        self.assertLessEqual(set(files), set(self.new), label + ": unexpected files")
        self.assertLessEqual(set(self.old), set(files), label + ": an old file is gone")
        fresh = 0
        for name in files:
            got = read(os.path.join(self.data, name))
            if got == self.new[name]:
                fresh += 1
            else:
                self.assertFalse(finished, "%s: %s was not brought up to date" % (label, name))
                self.assertEqual(got, self.old.get(name), "%s: %s is a mix (%d bytes)" % (label, name, len(got)))
        if finished:
            self.assertEqual(files, sorted(self.new), label)
        return temps, fresh

    def test_kills_during_downloads(self):
        seed = int(os.environ.get("KB_SYNC_KILL_SEED", str(int(time.time()))))
        rnd = random.Random(seed)
        self.reset()
        t0 = time.monotonic()
        self.run_client()
        t_run = time.monotonic() - t0
        self.check("first run", True)

        stats = collections.Counter()
        for k in range(ROUNDS):
            label = "kill %d (seed %d)" % (k, seed)
            self.reset()
            p = subprocess.Popen([os.path.join(self.prog, "keloftpsync-run")], stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
            time.sleep(rnd.uniform(0.0, t_run))
            p.send_signal(signal.SIGKILL)
            p.wait(timeout=30)
            temps, fresh = self.check(label, False)
            stats["files new after the kill"] += fresh
            stats["kills leaving a temporary"] += bool(temps)
            # The restart: temporaries old enough are removed, fresh ones (maybe another copy's) stay.
            aged = rnd.random() < 0.5
            if aged:
                old = time.time() - 20 * 60
                for t in temps:
                    os.utime(os.path.join(self.data, t), (old, old))
            self.run_client()
            left, _ = self.check("restart after " + label, True)
            self.assertEqual(sorted(left), [] if aged else sorted(temps), label + ": temporaries after the restart")
            stats["aged temporaries removed"] += len(temps) if aged else 0
        print("sync kill campaign: %d kills, run %.3f s, seed %d: %s" % (ROUNDS, t_run, seed, dict(stats)))


if __name__ == "__main__":
    unittest.main(verbosity=2)
