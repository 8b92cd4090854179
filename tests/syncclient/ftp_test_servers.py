#!/usr/bin/python3
"""FTP servers on loopback for the sync client's tests.

  ftp_test_servers.py pyftpd ROOT USERS PASSWORD PORTFILE [--no-mlsd] [--encoding=ENC]
                        [--no-utf8-feat] [--utf8-on-opts] [--write] [--upload-limit=N]
                        [--tls=explicit|implicit --cert=PEM] [--tls-log=FILE] [--command-log=FILE]
      Debian's pyftpdlib, every user of the comma-separated USERS with PASSWORD, read-only
      unless --write.
      --encoding: the encoding of names on the control and listing connections (default
      utf8; names on disk stay UTF-8); --no-utf8-feat: FEAT does not announce UTF8;
      --utf8-on-opts: "OPTS UTF8 ON" switches the session to UTF-8; --write: users may upload,
      rename and delete; --upload-limit=N: uploads are read at N bytes a second.
      --tls: FTPS with the certificate and key of PEM, explicit (AUTH TLS) or implicit (TLS
      from the first byte), control and data connections both required to be encrypted;
      --tls-log: one line per finished handshake appended to FILE: "control" or "data", "new"
      or "resumed" (the client resumed an earlier session), and the protocol ("TLSv1.3");
      --command-log: every command received is appended to FILE, one line each.
  ftp_test_servers.py fake SCRIPT.json PORTFILE COMMANDLOG
      A small scripted server for what a real server does not do: listings with odd lines and
      hostile names, data connections that close in the middle of a file. SCRIPT.json:
        {"user": "u", "password": "p", "login_dir": "/", "mlsd": false,
         "folders": {"/pub": {"listing": ["raw line", ...],
                              "files": {"name": {"data": "text", "size": N,
                                                 "cut": N, "reply": "226 ..."}}}}}
      "data" or "size" (bytes of "x") give a file's content; "cut" sends only that many bytes
      and closes the data connection, then answers "reply" (default 426). "stream": N sends N
      bytes of "x" whatever the listing says, until the client hangs up, and logs "SENT n". Every command
      received is appended to COMMANDLOG, one line each.

Both bind 127.0.0.1 on a free port, write it to PORTFILE and run until SIGTERM.
"""
import json
import os
import signal
import socket
import socketserver
import sys
import threading


def write_port(path, port):
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(port))
    os.replace(tmp, path)


def run_pyftpd(root, users, password, portfile, no_mlsd, encoding="utf8", utf8_feat=True, utf8_on_opts=False,
               write=False, upload_limit=0, tls="", cert="", command_log="", tls_log=""):
    import logging
    import warnings
    warnings.simplefilter("ignore", DeprecationWarning)  # asynchat, which pyftpdlib is built on
    import asynchat
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.filesystems import AbstractedFS
    from pyftpdlib.handlers import FTPHandler
    Base = FTPHandler
    if tls:
        from pyftpdlib.handlers import TLS_FTPHandler
        Base = TLS_FTPHandler
    from pyftpdlib.servers import FTPServer
    import pyftpdlib.handlers
    import pyftpdlib.ioloop

    logging.basicConfig(level=logging.CRITICAL)
    logging.getLogger("pyftpdlib").setLevel(logging.CRITICAL)
    # pyftpdlib describes the connection (its repr) for every debug line it would log, even with
    # logging off; with TLS that is several times per transfer and a good part of the server's
    # time per file. Nothing is logged at this level anyway.
    pyftpdlib.handlers.debug = pyftpdlib.ioloop.debug = lambda *a, **k: None

    def log_tls(kind, conn):
        if not tls_log:
            return
        from OpenSSL._util import lib
        reused = lib.SSL_session_reused(conn._ssl)
        with open(tls_log, "a") as f:
            f.write("%s %s %s\n" % (kind, "resumed" if reused else "new", conn.get_protocol_version_name()))
    auth = DummyAuthorizer()
    for user in users.split(","):
        auth.add_user(user, password, root, perm="elradfmw" if write else "elr")

    def recode(lines, enc):
        for line in lines:
            yield line.decode("utf8", "surrogateescape").encode(enc, "replace")

    class FS(AbstractedFS):
        # Names on disk are UTF-8; on the wire they go in the session's encoding.
        def format_list(self, *a, **k):
            return recode(super().format_list(*a, **k), self.cmd_channel.wire_encoding)

        def format_mlsx(self, *a, **k):
            return recode(super().format_mlsx(*a, **k), self.cmd_channel.wire_encoding)

    class Handler(Base):
        abstracted_fs = FS
        if tls:
            certfile = cert
            tls_control_required = True
            tls_data_required = True

        def pre_process_command(self, line, cmd, arg):
            if command_log:
                with open(command_log, "ab") as f:
                    f.write(line.encode("utf8", "replace") + b"\n")
            return super().pre_process_command(line, cmd, arg)

        if tls == "implicit":
            # TLS from the first byte: the greeting waits for the handshake.
            def handle(self):
                self.secure_connection(self.ssl_context)

        if tls:
            def handle_ssl_established(self):
                log_tls("control", self.socket)
                if tls == "implicit" and not getattr(self, "_greeted", False):
                    self._greeted = True
                    FTPHandler.handle(self)
        wire_encoding = encoding  # per session once OPTS UTF8 ON switches it

        def decode(self, raw):
            return raw.decode(self.wire_encoding, "replace")

        def push(self, s):
            asynchat.async_chat.push(self, s.encode(self.wire_encoding, "replace"))

        def ftp_FEAT(self, line):
            if utf8_feat:
                return super().ftp_FEAT(line)
            # pyftpdlib always announces UTF8: the same answer without it.
            real_push = self.push
            captured = []
            self.push = captured.append
            try:
                super().ftp_FEAT(line)
            finally:
                del self.push
            for text in captured:
                real_push("".join(l + "\r\n" for l in text.split("\r\n") if l and l.strip() != "UTF8"))

        def ftp_OPTS(self, line):
            if utf8_on_opts and line.strip().upper() == "UTF8 ON":
                self.wire_encoding = "utf8"
                self.respond("200 UTF8 mode on.")
                return
            return super().ftp_OPTS(line)

    Handler.authorizer = auth
    if tls:
        from pyftpdlib.handlers import TLS_DTPHandler

        class DTP(TLS_DTPHandler):
            # libcurl starts the handshake of a data connection as soon as it is connected,
            # before RETR or STOR; pyftpdlib would take those bytes for a hang-up of an idle
            # channel and close it. Real servers accept the early handshake.
            def readable(self):
                if self._ssl_accepting or self._ssl_want_read:
                    return True
                if self._ssl_established and not self.receive and not self._initialized:
                    return False
                return super().readable()

            def handle_ssl_established(self):
                log_tls("data", self.socket)
                super().handle_ssl_established()

        Handler.dtp_handler = DTP
    if upload_limit:
        from pyftpdlib.handlers import ThrottledDTPHandler

        class Slow(ThrottledDTPHandler):
            read_limit = upload_limit

        Handler.dtp_handler = Slow
    if no_mlsd:
        Handler.proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items() if k not in ("MLSD", "MLST")}
    server = FTPServer(("127.0.0.1", 0), Handler)
    server.max_cons = 64
    signal.signal(signal.SIGTERM, lambda *a: server.close_all() or sys.exit(0))
    write_port(portfile, server.address[1])
    server.serve_forever(handle_exit=True)


class FakeHandler(socketserver.StreamRequestHandler):
    script = {}
    command_log = None

    def reply(self, text):
        self.wfile.write((text + "\r\n").encode("latin-1"))
        self.wfile.flush()

    def log(self, line):
        with open(self.command_log, "ab") as f:
            f.write(line + b"\n")

    def open_passive(self):
        if self.pasv is not None:
            self.pasv.close()
        self.pasv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.pasv.bind(("127.0.0.1", 0))
        self.pasv.listen(1)
        self.pasv.settimeout(10)
        return self.pasv.getsockname()[1]

    def send_data(self, payload, cut=None, final="226 Transfer complete."):
        if self.pasv is None:
            self.reply("425 Use PASV or EPSV first.")
            return
        self.reply("150 Opening data connection.")
        try:
            conn, _ = self.pasv.accept()
        except OSError:
            self.reply("425 Cannot open data connection.")
            return
        if isinstance(payload, int):
            # A stream of that many bytes, sent until the client closes the data connection;
            # how much got out is logged as "SENT n".
            sent = 0
            chunk = b"x" * 65536
            try:
                while sent < payload:
                    n = min(len(chunk), payload - sent)
                    conn.sendall(chunk[:n])
                    sent += n
            except OSError:
                pass
            self.log(b"SENT %d" % sent)
        elif cut is not None:
            conn.sendall(payload[:cut])
        else:
            conn.sendall(payload)
        conn.close()
        self.pasv.close()
        self.pasv = None
        self.reply(final)

    def folder(self, path):
        return self.script.get("folders", {}).get(path)

    def resolve(self, arg):
        if arg.startswith("/"):
            path = arg
        else:
            path = self.cwd.rstrip("/") + "/" + arg
        parts = []
        for p in path.split("/"):
            if p in ("", "."):
                continue
            if p == "..":
                if parts:
                    parts.pop()
                continue
            parts.append(p)
        return "/" + "/".join(parts)

    def handle(self):
        self.cwd = self.script.get("login_dir", "/")
        self.pasv = None
        self.reply("220 fake server ready")
        while True:
            raw = self.rfile.readline()
            if not raw:
                break
            raw = raw.rstrip(b"\r\n")
            self.log(raw)
            line = raw.decode("utf-8", "surrogateescape")
            cmd, _, arg = line.partition(" ")
            cmd = cmd.upper()
            if cmd == "USER":
                self.reply("331 Password required.")
            elif cmd == "PASS":
                if arg == self.script.get("password", "p"):
                    self.reply("230 Logged in.")
                else:
                    self.reply("530 Login incorrect.")
            elif cmd == "PWD":
                self.reply('257 "%s" is the current directory.' % self.cwd)
            elif cmd == "CWD":
                target = self.resolve(arg)
                if self.folder(target) is not None or target == "/":
                    self.cwd = target
                    self.reply("250 OK.")
                else:
                    self.reply("550 No such folder.")
            elif cmd == "CDUP":
                self.cwd = self.resolve("..")
                self.reply("250 OK.")
            elif cmd == "FEAT":
                self.reply("211-Features:")
                self.reply(" EPSV")
                if self.script.get("mlsd"):
                    self.reply(" MLST type*;size*;modify*;")
                self.reply("211 End")
            elif cmd in ("TYPE", "MODE", "STRU", "OPTS"):
                self.reply("200 OK.")
            elif cmd == "SYST":
                self.reply("215 UNIX Type: L8")
            elif cmd == "NOOP":
                self.reply("200 OK.")
            elif cmd == "EPSV":
                self.reply("229 Entering Extended Passive Mode (|||%d|)" % self.open_passive())
            elif cmd == "PASV":
                port = self.open_passive()
                self.reply("227 Entering Passive Mode (127,0,0,1,%d,%d)." % (port >> 8, port & 255))
            elif cmd in ("LIST", "NLST", "MLSD"):
                folder = self.folder(self.cwd)
                if folder is None:
                    self.reply("550 No such folder.")
                    continue
                lines = folder.get("listing", [])
                payload = b"".join(l.encode("utf-8", "surrogateescape") + b"\r\n" for l in lines)
                self.send_data(payload)
            elif cmd == "RETR":
                folder = self.folder(self.cwd) or {}
                spec = folder.get("files", {}).get(arg)
                if spec is None:
                    self.reply("550 No such file.")
                    continue
                if "stream" in spec:
                    payload = spec["stream"]
                elif "data" in spec:
                    payload = spec["data"].encode("utf-8")
                else:
                    payload = b"x" * spec.get("size", 0)
                if "cut" in spec:
                    self.send_data(payload, cut=spec["cut"], final=spec.get("reply", "426 Connection closed; transfer aborted."))
                else:
                    self.send_data(payload)
            elif cmd == "SIZE":
                self.reply("550 Not available.")
            elif cmd == "QUIT":
                self.reply("221 Bye.")
                break
            else:
                self.reply("502 Command not implemented.")


def run_fake(script_path, portfile, command_log):
    with open(script_path, encoding="utf-8") as f:
        FakeHandler.script = json.load(f)
    FakeHandler.command_log = command_log
    open(command_log, "wb").close()
    socketserver.ThreadingTCPServer.allow_reuse_address = True
    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), FakeHandler)
    server.daemon_threads = True
    signal.signal(signal.SIGTERM, lambda *a: sys.exit(0))
    write_port(portfile, server.server_address[1])
    server.serve_forever()


def main():
    mode = sys.argv[1]
    if mode == "pyftpd":
        opts = sys.argv[6:]
        encoding = next((o.split("=", 1)[1] for o in opts if o.startswith("--encoding=")), "utf8")
        limit = next((int(o.split("=", 1)[1]) for o in opts if o.startswith("--upload-limit=")), 0)
        def opt(name):
            return next((o.split("=", 1)[1] for o in opts if o.startswith(name + "=")), "")
        run_pyftpd(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5], "--no-mlsd" in opts, encoding,
                   "--no-utf8-feat" not in opts, "--utf8-on-opts" in opts, "--write" in opts, limit,
                   opt("--tls"), opt("--cert"), opt("--command-log"), opt("--tls-log"))
    elif mode == "fake":
        run_fake(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        sys.exit("unknown mode " + mode)


if __name__ == "__main__":
    main()
