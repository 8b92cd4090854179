#!/usr/bin/python3
"""Mirror benchmark of the sync client against lftp, on the same tree on loopback FTP servers.

  /usr/bin/python3 bench/syncclient/bench_syncclient.py BIN_DIR [FILES] [ROUNDS] [--servers=pyftpd,vsftpd]

1,000 files (FILES) of 1-50 KB in one remote folder. Measures, for keloftpsync-run and for
`lftp -c "open ...; mirror --delete REMOTE LOCAL"`: the first mirror into an empty folder and a
rerun with nothing changed - wall time of the whole process (median and minimum over ROUNDS),
the processor time the program and the server spent per file (medians; they do not depend on
how busy the machine is as much as the wall time does), and the FTP commands the server
received, also per file. Each round mirrors into fresh folders, the programs alternating.

Every program runs over plain FTP and over explicit FTPS (certificates made here by openssl, an
ECDSA P-256 key for 127.0.0.1 signed by an authority of our own; ours with TLS=1 and the
authority as CAFile, lftp with ftp:ssl-force, ftp:ssl-protect-data and the same authority),
against each server:

  pyftpd  the tests' loopback server (Debian's pyftpdlib in Python; FTPS through pyOpenSSL with
          one context, so TLS 1.3 tickets let data connections resume the control session);
          the FTPS runs also say how many data connections resumed the session
  vsftpd  Debian's vsftpd (C, OpenSSL), run as this user on a free port, anonymous and
          read-only; for FTPS with require_ssl_reuse=YES, so that a data connection that does
          not resume the control connection's TLS session is refused. Skipped when
          /usr/sbin/vsftpd is missing (scripts/setup installs it).
"""
import os
import random
import resource
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

# The tests' loopback server (pyftpdlib, FTPS with --tls), logging every command it receives.
SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "syncclient", "ftp_test_servers.py")
VSFTPD = "/usr/sbin/vsftpd"
TICK = os.sysconf("SC_CLK_TCK")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_listening(port, what, proc):
    end = time.monotonic() + 15
    while time.monotonic() < end:
        if proc.poll() is not None:
            raise SystemExit("%s ended at start (exit code %s)" % (what, proc.returncode))
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return
        except OSError:
            time.sleep(0.05)
    raise SystemExit("%s did not start listening within 15 s" % what)


def server_cpu(pid):
    """Processor seconds of a server and of its finished children (vsftpd's sessions)."""
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return sum(int(f) for f in fields[11:15]) / TICK


class Server:
    """One running server, plain or FTPS, with the commands it received since the last look."""

    def __init__(self, proc, port, remote_dir, user, password, log, vsftpd_log=False):
        self.proc, self.port, self.remote_dir, self.user, self.password = proc, port, remote_dir, user, password
        self.log, self.vsftpd_log, self.seen = log, vsftpd_log, 0

    def new_commands(self):
        with open(self.log, encoding="utf8", errors="replace") as f:
            lines = f.read().split("\n")[:-1]
        new, self.seen = lines[self.seen:], len(lines)
        if self.vsftpd_log:
            # 'DATE [pid N] [user] FTP command: Client "127.0.0.1", "RETR x"'
            new = [l.split('FTP command: Client "127.0.0.1", "', 1)[1][:-1] for l in new if 'FTP command: Client' in l]
        return [l.split(" ")[0].upper() for l in new]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(10)


def start_pyftpd(tmp, tls, certs):
    kind = "FTPS" if tls else "FTP"
    portfile = os.path.join(tmp, "port-py-" + kind)
    log = os.path.join(tmp, "commands-py-" + kind)
    open(log, "w").close()
    extra = ["--tls=explicit", "--cert=" + os.path.join(certs, "srv.pem"), "--tls-log=" + os.path.join(tmp, "tls-py.log")] if tls else []
    proc = subprocess.Popen(["/usr/bin/python3", SERVER, "pyftpd", os.path.join(tmp, "remote"), "u", "p", portfile,
                             "--command-log=" + log] + extra)
    end = time.monotonic() + 15
    while not os.path.exists(portfile):
        if time.monotonic() > end or proc.poll() is not None:
            proc.kill()
            raise SystemExit("the pyftpdlib %s server did not start" % kind)
        time.sleep(0.02)
    return Server(proc, int(open(portfile).read()), "/pub", "u", "p", log)


def start_vsftpd(tmp, tls, certs):
    kind = "FTPS" if tls else "FTP"
    port = free_port()
    log = os.path.join(tmp, "vsftpd-" + kind + ".log")
    open(log, "w").close()
    remote = os.path.join(tmp, "remote")
    conf = ["listen=YES", "listen_address=127.0.0.1", "listen_port=%d" % port, "background=NO",
            # as this user, without chroot or sandboxes, so no root rights are needed
            "run_as_launching_user=YES", "seccomp_sandbox=NO", "isolate=NO", "isolate_network=NO",
            "anonymous_enable=YES", "no_anon_password=YES", "anon_root=" + remote, "local_enable=NO", "write_enable=NO",
            "xferlog_enable=YES", "xferlog_std_format=NO", "log_ftp_protocol=YES", "vsftpd_log_file=" + log]
    if tls:
        conf += ["ssl_enable=YES", "allow_anon_ssl=YES", "force_anon_logins_ssl=YES", "force_anon_data_ssl=YES",
                 "require_ssl_reuse=YES", "ssl_ciphers=HIGH",
                 "rsa_cert_file=" + os.path.join(certs, "srv.crt"), "rsa_private_key_file=" + os.path.join(certs, "srv.key")]
    path = os.path.join(tmp, "vsftpd-" + kind + ".conf")
    with open(path, "w") as f:
        f.write("\n".join(conf) + "\n")
    proc = subprocess.Popen([VSFTPD, path], stdout=subprocess.DEVNULL)
    wait_listening(port, "vsftpd (%s)" % kind, proc)
    # Without chroot the login folder is anon_root but paths are the file system's own.
    return Server(proc, port, os.path.join(remote, "pub"), "anonymous", "bench", log, vsftpd_log=True)


def make_certificates(certs):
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


def timed(cmd, server):
    """Wall seconds, the program's processor seconds and the server's for one run of cmd."""
    before_children = resource.getrusage(resource.RUSAGE_CHILDREN)
    before_server = server_cpu(server.proc.pid)
    t = time.perf_counter()
    try:
        r = subprocess.run(cmd, capture_output=True, text=True, timeout=1800)
    except subprocess.TimeoutExpired:
        raise SystemExit("%s did not finish within 30 minutes" % cmd[0])
    dt = time.perf_counter() - t
    if r.returncode != 0:
        raise SystemExit("%s failed: %s %s" % (cmd[0], r.stdout[-500:], r.stderr[-500:]))
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    client = (after.ru_utime - before_children.ru_utime) + (after.ru_stime - before_children.ru_stime)
    time.sleep(0.1)  # vsftpd reaps the session's process after the client has gone
    return dt, client, server_cpu(server.proc.pid) - before_server


def same_tree(a, b):
    na, nb = sorted(os.listdir(a)), sorted(os.listdir(b))
    if na != nb:
        return False
    return all(open(os.path.join(a, n), "rb").read() == open(os.path.join(b, n), "rb").read() for n in na)


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    options = [a for a in sys.argv[1:] if a.startswith("--")]
    bin_dir = args[0]
    count = int(args[1]) if len(args) > 1 else 1000
    rounds = int(args[2]) if len(args) > 2 else 3
    wanted = next((o.split("=", 1)[1].split(",") for o in options if o.startswith("--servers=")), ["pyftpd", "vsftpd"])
    if "vsftpd" in wanted and not os.path.exists(VSFTPD):
        print("vsftpd is not installed (scripts/setup installs it): measuring pyftpdlib only")
        wanted.remove("vsftpd")
    tmp = tempfile.mkdtemp(prefix="kbsyncbench-")
    servers = {}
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
        for d in (prog, ours, theirs):
            os.makedirs(d)
        shutil.copy2(os.path.join(bin_dir, "keloftpsync-run"), prog)
        certs = os.path.join(tmp, "certs")
        make_certificates(certs)
        ca = os.path.join(certs, "ca.pem")
        shutil.copy(ca, os.path.join(prog, "bench-ca.pem"))

        starters = {"pyftpd": start_pyftpd, "vsftpd": start_vsftpd}
        for name in wanted:
            for tls in (False, True):
                servers[(name, tls)] = starters[name](tmp, tls, certs)

        def password(plain):
            return subprocess.run([os.path.join(bin_dir, "kelobolt-admin"), "encrypt", "--key", "sync", plain],
                                  capture_output=True, text=True, check=True).stdout.strip()

        run = os.path.join(prog, "keloftpsync-run")
        programs = []  # (server name, label, command, server)
        for (name, tls), srv in servers.items():
            ini = "KeloFtpSync-%s-%s.ini" % (name, "tls" if tls else "plain")
            with open(os.path.join(prog, ini), "w", newline="") as f:
                f.write("[FTPITEM1]\r\nServer=127.0.0.1\r\nUser=%s\r\nPassword=%s\r\nPort=%d\r\nPassive=1\r\nActive=1\r\n%s"
                        "DirCount=1\r\nFileMask1=*\r\nActive1=1\r\nFtpDir1=%s\r\nLocalDir1=%s\r\n" % (
                            srv.user, password(srv.password), srv.port, "TLS=1\r\nCAFile=bench-ca.pem\r\n" if tls else "",
                            srv.remote_dir, ours))
            login = "-u %s,%s " % (srv.user, srv.password) if srv.user != "anonymous" else ""
            ssl = ("set ftp:ssl-force true; set ftp:ssl-allow-anonymous true; set ftp:ssl-protect-data true; "
                   "set ssl:ca-file %s; " % ca) if tls else ""
            kind = "FTPS" if tls else "FTP"
            programs.append((name, "ours " + kind, [run, ini], srv))
            programs.append((name, "lftp " + kind, ["lftp", "-c", "%sopen %sftp://127.0.0.1:%d; mirror --delete %s %s" % (
                ssl, login, srv.port, srv.remote_dir, theirs)], srv))

        times, client_cpu, server_cpu_s, counts = {}, {}, {}, {}
        tls_log = os.path.join(tmp, "tls-py.log")
        resumed = {}
        for r in range(rounds):
            for name, label, cmd, srv in programs:
                for d in (ours, theirs):
                    shutil.rmtree(d)
                    os.makedirs(d)
                for phase in ("first mirror", "no-change rerun"):
                    key = (name, label, phase)
                    sessions_before = len(open(tls_log).read().split("\n")) - 1 if os.path.exists(tls_log) else 0
                    dt, cpu, scpu = timed(cmd, srv)
                    cmds = srv.new_commands()
                    if name == "pyftpd" and label.endswith("FTPS") and phase == "first mirror":
                        data = [l for l in open(tls_log).read().split("\n")[sessions_before:] if l.startswith("data ")]
                        resumed[label] = (sum(1 for l in data if l.startswith("data resumed")), len(data))
                    lists = sum(1 for c in cmds if c in ("LIST", "MLSD", "NLST"))
                    per_file = sum(1 for c in cmds if c in ("RETR", "SIZE", "MDTM", "MLST"))
                    times.setdefault(key, []).append(dt)
                    client_cpu.setdefault(key, []).append(cpu)
                    server_cpu_s.setdefault(key, []).append(scpu)
                    counts[key] = (len(cmds), lists, per_file)
                    if phase == "first mirror" and not same_tree(remote, ours if label.startswith("ours") else theirs):
                        raise SystemExit("%s on %s: the mirrored tree differs from the server's" % (label, name))
        for srv in servers.values():
            srv.stop()

        print("%d files, %.1f MB, one remote folder, servers on 127.0.0.1, passive mode, %d rounds, load average %.1f" % (
            count, total / 1e6, rounds, os.getloadavg()[0]))
        print("%-7s %-10s %-16s %9s %9s %11s %11s %9s %9s %8s %15s" % (
            "server", "program", "run", "median s", "min s", "prog ms/f", "server ms/f", "commands", "cmd/file", "listings",
            "RETR/SIZE/MDTM"))
        for key, dts in times.items():
            n, lists, per_file = counts[key]
            print("%-7s %-10s %-16s %9.3f %9.3f %11.3f %11.3f %9d %10.2f %8d %15d" % (
                key[0], key[1], key[2], statistics.median(dts), min(dts), statistics.median(client_cpu[key]) * 1000 / count,
                statistics.median(server_cpu_s[key]) * 1000 / count, n, n / count, lists, per_file))
        for name in wanted:
            first = {k[1]: statistics.median(v) for k, v in times.items() if k[0] == name and k[2] == "first mirror"}
            cpu = {k[1]: statistics.median(client_cpu[k]) + statistics.median(server_cpu_s[k])
                   for k in times if k[0] == name and k[2] == "first mirror"}
            print("%s, first mirror, FTPS / FTP wall: ours %.2fx, lftp %.2fx; ours FTPS / lftp FTPS: %.2fx; "
                  "processor time of program and server together, FTPS / FTP: ours %.2fx, lftp %.2fx" % (
                      name, first["ours FTPS"] / first["ours FTP"], first["lftp FTPS"] / first["lftp FTP"],
                      first["ours FTPS"] / first["lftp FTPS"], cpu["ours FTPS"] / cpu["ours FTP"], cpu["lftp FTPS"] / cpu["lftp FTP"]))
        for label, (n, m) in resumed.items():
            print("pyftpd, %s: %d of %d data connections resumed the control connection's TLS session (last round)" % (label, n, m))
        if "vsftpd" in wanted:
            print("vsftpd, FTPS: require_ssl_reuse=YES, so every data connection resumed the control connection's TLS session")
        print("every first mirror gave a tree identical to the server's")
    finally:
        for srv in servers.values():
            srv.stop()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
