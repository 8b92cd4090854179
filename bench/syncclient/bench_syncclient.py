#!/usr/bin/python3
"""Mirror benchmark of the sync client against lftp, on the same tree on a loopback pyftpdlib.

  /usr/bin/python3 bench/syncclient/bench_syncclient.py BIN_DIR [FILES] [ROUNDS]

1,000 files (FILES) of 1-50 KB in one remote folder. Measures, for keloftpsync-run and for
`lftp -c "open -u U,P ftp://127.0.0.1:PORT; mirror --delete REMOTE LOCAL"`: the first mirror
into an empty folder and a rerun with nothing changed - wall time of the whole process and the
FTP commands the server received (counted by the server), also per file. Each round mirrors
into fresh folders, the programs alternating; wall times are given as median and minimum.

Both programs run twice: over plain FTP and over explicit FTPS (a second server with a
certificate made by openssl for 127.0.0.1; ours with TLS=1 and the authority as CAFile, lftp
with ftp:ssl-force, ftp:ssl-protect-data and the same authority).
"""
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

# The tests' loopback server (pyftpdlib, FTPS with --tls), logging every command it receives.
SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "syncclient", "ftp_test_servers.py")


def commands(path, start):
    with open(path, encoding="utf8", errors="replace") as f:
        lines = [line.split(" ")[0].upper() for line in f.read().split("\n")[:-1]]
    return lines[start:], len(lines)


def timed(cmd):
    t = time.perf_counter()
    r = subprocess.run(cmd, capture_output=True, text=True)
    dt = time.perf_counter() - t
    if r.returncode != 0:
        raise SystemExit("%s failed: %s %s" % (cmd[0], r.stdout[-500:], r.stderr[-500:]))
    return dt, r.stdout


def same_tree(a, b):
    na, nb = sorted(os.listdir(a)), sorted(os.listdir(b))
    if na != nb:
        return False
    return all(open(os.path.join(a, n), "rb").read() == open(os.path.join(b, n), "rb").read() for n in na)


def main():
    bin_dir = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    tmp = tempfile.mkdtemp(prefix="kbsyncbench-")
    try:
        remote = os.path.join(tmp, "remote", "pub")
        os.makedirs(remote)
        rnd = random.Random(20261211)
        total = 0
        for i in range(count):
            size = rnd.randint(1024, 50 * 1024)
            total += size
            with open(os.path.join(remote, "file%04d.dat" % i), "wb") as f:
                f.write(rnd.randbytes(size))
        prog = os.path.join(tmp, "prog")
        ours = os.path.join(tmp, "ours")
        theirs = os.path.join(tmp, "lftp")
        os.makedirs(prog)
        os.makedirs(ours)
        os.makedirs(theirs)
        shutil.copy2(os.path.join(bin_dir, "keloftpsync-run"), prog)

        certs = os.path.join(tmp, "certs")
        os.makedirs(certs)
        ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "3"]
        for args in (["req", "-x509"] + ec + ["-keyout", "ca.key", "-out", "ca.pem", "-subj", "/CN=bench CA"],
                     ["req"] + ec[:-2] + ["-keyout", "srv.key", "-out", "srv.csr", "-subj", "/CN=127.0.0.1"]):
            subprocess.run(["openssl"] + args, cwd=certs, check=True, capture_output=True, timeout=60)
        with open(os.path.join(certs, "ext"), "w") as f:
            f.write("subjectAltName=IP:127.0.0.1\n")
        subprocess.run(["openssl", "x509", "-req", "-in", "srv.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                        "-out", "srv.crt", "-days", "3", "-extfile", "ext"], cwd=certs, check=True, capture_output=True, timeout=60)
        with open(os.path.join(certs, "srv.pem"), "wb") as f:
            f.write(open(os.path.join(certs, "srv.crt"), "rb").read() + open(os.path.join(certs, "srv.key"), "rb").read())
        shutil.copy(os.path.join(certs, "ca.pem"), os.path.join(prog, "bench-ca.pem"))

        servers = []
        ports = {}
        cmdfile = os.path.join(tmp, "commands")
        open(cmdfile, "w").close()
        for kind, extra in (("FTP", []), ("FTPS", ["--tls=explicit", "--cert=" + os.path.join(certs, "srv.pem")])):
            portfile = os.path.join(tmp, "port-" + kind)
            servers.append(subprocess.Popen(["/usr/bin/python3", SERVER, "pyftpd", os.path.join(tmp, "remote"), "u", "p", portfile,
                                             "--command-log=" + cmdfile] + extra))
            end = time.monotonic() + 15
            while not os.path.exists(portfile):
                if time.monotonic() > end:
                    raise SystemExit("the %s server did not start" % kind)
                time.sleep(0.02)
            ports[kind] = int(open(portfile).read())

        pw = subprocess.run([os.path.join(bin_dir, "kelobolt-admin"), "encrypt", "--key", "sync", "p"],
                            capture_output=True, text=True, check=True).stdout.strip()
        for name, kind, tls in (("KeloFtpSync.ini", "FTP", ""), ("KeloFtpSyncTls.ini", "FTPS", "TLS=1\r\nCAFile=bench-ca.pem\r\n")):
            with open(os.path.join(prog, name), "w", newline="") as f:
                f.write("[FTPITEM1]\r\nServer=127.0.0.1\r\nUser=u\r\nPassword=%s\r\nPort=%d\r\nPassive=1\r\nActive=1\r\n%s"
                        "DirCount=1\r\nFileMask1=*\r\nActive1=1\r\nFtpDir1=/pub\r\nLocalDir1=%s\r\n" % (pw, ports[kind], tls, ours))
        run = os.path.join(prog, "keloftpsync-run")
        ca = os.path.join(certs, "ca.pem")
        programs = (
            ("ours FTP", [run]),
            ("lftp FTP", ["lftp", "-c", "open -u u,p ftp://127.0.0.1:%d; mirror --delete /pub %s" % (ports["FTP"], theirs)]),
            ("ours FTPS", [run, "KeloFtpSyncTls.ini"]),
            ("lftp FTPS", ["lftp", "-c", "set ftp:ssl-force true; set ftp:ssl-protect-data true; set ssl:ca-file %s; "
                           "open -u u,p ftp://127.0.0.1:%d; mirror --delete /pub %s" % (ca, ports["FTPS"], theirs)]),
        )

        rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
        times = {}
        counts = {}
        seen = 0
        for r in range(rounds):
            for label, cmd in programs:
                for d in (ours, theirs):
                    shutil.rmtree(d)
                    os.makedirs(d)
                for phase in ("first mirror", "no-change rerun"):
                    dt, _ = timed(cmd)
                    cmds, seen = commands(cmdfile, seen)
                    lists = sum(1 for c in cmds if c in ("LIST", "MLSD", "NLST"))
                    per_file = sum(1 for c in cmds if c in ("RETR", "SIZE", "MDTM", "MLST"))
                    times.setdefault((label, phase), []).append(dt)
                    counts[(label, phase)] = (len(cmds), lists, per_file)
                    if phase == "first mirror" and not same_tree(remote, ours if label.startswith("ours") else theirs):
                        raise SystemExit("%s: the mirrored tree differs from the server's" % label)
        for srv in servers:
            srv.send_signal(signal.SIGTERM)
            srv.wait(10)

        print("%d files, %.1f MB, one remote folder, pyftpdlib on 127.0.0.1, passive mode, %d rounds" % (count, total / 1e6, rounds))
        print("%-16s %-16s %9s %9s %9s %10s %8s %15s" % ("program", "run", "median s", "min s", "commands", "cmd/file",
                                                            "listings", "RETR/SIZE/MDTM"))
        for key, dts in times.items():
            n, lists, per_file = counts[key]
            print("%-16s %-16s %9.3f %9.3f %9d %10.2f %8d %15d" % (key[0], key[1], statistics.median(dts), min(dts), n,
                                                                  n / count, lists, per_file))
        first = {k[0]: statistics.median(v) for k, v in times.items() if k[1] == "first mirror"}
        print("first mirror, FTPS / FTP: ours %.2fx, lftp %.2fx; ours FTPS / lftp FTPS: %.2fx" % (
            first["ours FTPS"] / first["ours FTP"], first["lftp FTPS"] / first["lftp FTP"], first["ours FTPS"] / first["lftp FTPS"]))
        print("every first mirror gave a tree identical to the server's")
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
