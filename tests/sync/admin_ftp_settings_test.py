#!/usr/bin/python3
"""kelobolt-admin ftp-settings: the transfer tool's files as the FTP settings dialog writes them,
checked byte for byte, the password with an independent Blowfish."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from admin_settings_test import ADMIN, stored_form  # noqa: E402


def admin(*args):
    return subprocess.run([ADMIN, *args], capture_output=True, timeout=60)


class FtpSettingsCommand(unittest.TestCase):
    def test_writes_the_files_and_reads_them_back(self):
        with tempfile.TemporaryDirectory() as d:
            r = admin("ftp-settings", "--dir", d, "--server", "127.0.0.1", "--user", "bolt", "--password", "jelszó",
                      "--port", "2121", "--passive", "1", "--termek", "/árak/termek.zip", "--ugyfel", "/pub/vevo.zip",
                      "--megrend", "/rendeles/")
            self.assertEqual(r.returncode, 0, r.stderr)

            def read(name):
                with open(os.path.join(d, name), "rb") as f:
                    return f.read()

            self.assertEqual(read("KeloFtp.ini"),
                             b"[FTP]\r\nServer=127.0.0.1\r\nUser=bolt\r\nPassword=" + stored_form("jelszó", "ftp").encode() +
                             b"\r\nPort=2121\r\nPassive=1\r\n")
            self.assertEqual(read("get.txt"),
                             b"GETZIPFILE /\xe1rak/termek.zip ; ..Data\\\r\nGETZIPFILE /pub/vevo.zip ; ..Data\\\r\n")
            self.assertEqual(read("put.txt"),
                             b"PUTMEGREND ..\\Ftp\\Send\\*.mgr ; /rendeles/ ; ..Data\\megfej.dbf ; ..Data\\Sync\r\n")
            shown = admin("ftp-settings", "--dir", d)
            self.assertEqual(shown.returncode, 0, shown.stderr)
            self.assertEqual(shown.stdout.decode().splitlines(),
                             ["Server=127.0.0.1", "User=bolt", "Password=jelszó", "Port=2121", "Passive=1",
                              "TLS=0 (FTP)", "CAFile=", "Fingerprint=",
                              "Termek=/árak/termek.zip", "Ugyfel=/pub/vevo.zip", "Megrend=/rendeles/"])

    def test_sets_and_shows_the_encryption(self):
        fingerprint = "AB:" * 31 + "CD"
        with tempfile.TemporaryDirectory() as d:
            r = admin("ftp-settings", "--dir", d, "--server", "ftp.nagyker.hu", "--tls", "1", "--cafile", "nagyker-ca.pem",
                      "--fingerprint", fingerprint)
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(os.path.join(d, "KeloFtp.ini"), "rb") as f:
                self.assertTrue(f.read().endswith(b"TLS=1\r\nCAFile=nagyker-ca.pem\r\nFingerprint=" + fingerprint.encode() + b"\r\n"))
            lines = admin("ftp-settings", "--dir", d).stdout.decode().splitlines()
            self.assertIn("TLS=1 (FTPS (explicit))", lines)
            self.assertIn("CAFile=nagyker-ca.pem", lines)
            self.assertIn("Fingerprint=" + fingerprint, lines)
            r = admin("ftp-settings", "--dir", d, "--tls", "2")
            self.assertIn("TLS=2 (FTPS (implicit))", r.stdout.decode().splitlines())
            for args in (["--tls", "3"], ["--tls", "igen"], ["--fingerprint", "AB:CD"]):
                r = admin("ftp-settings", "--dir", d, *args)
                self.assertEqual(r.returncode, 1, args)
                self.assertTrue(r.stderr.strip(), args)
            self.assertIn("TLS=2 (FTPS (implicit))", admin("ftp-settings", "--dir", d).stdout.decode().splitlines())

    def test_bad_input_changes_nothing(self):
        with tempfile.TemporaryDirectory() as d:
            for args in (["--port", "huszonegy"], ["--passive", "igen"], ["--bogus", "1"], ["--server"]):
                r = admin("ftp-settings", "--dir", d, *args)
                self.assertEqual(r.returncode, 1, args)
                self.assertTrue(r.stderr.strip(), args)
            self.assertEqual(os.listdir(d), [])
            r = admin("ftp-settings", "--dir", os.path.join(d, "nincs"), "--server", "x")
            self.assertEqual(r.returncode, 1)
            self.assertIn("A mappa nem létezik", r.stderr.decode())


if __name__ == "__main__":
    unittest.main(verbosity=2)
