#!/usr/bin/python3
"""A throw-away FTP server on a loopback address for the publishing tool's tests.

Prints "PORT <n>" once it listens, serves ROOT for one user and ends when its standard
input closes (the test that started it went away) or after --lifetime seconds. Options
inject the faults the tests need; lines on its standard input inject them at a given moment,
each answered by one line on its standard output once done:

  expire        every idle session times out now, as after --idle-timeout seconds
                ("421 Control connection timed out." and the connection closed);
                answered "EXPIRED <sessions>"
  reset <n>     the next n connections are reset (TCP RST) as soon as they are accepted,
                before the greeting; answered "RESET <n>"
"""
import argparse
import http.server
import logging
import os
import socket
import struct
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.ioloop import RetryError
from pyftpdlib.servers import FTPServer


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("root")
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, default=0, help="0 for a free one")
    ap.add_argument("--user", default="test")
    ap.add_argument("--password", default="secret")
    ap.add_argument("--perm", default="elradfmwMT")
    ap.add_argument("--log", help="append every command (never a password) to this file")
    ap.add_argument("--no-passive", action="store_true", help="refuse PASV and EPSV")
    ap.add_argument("--no-active", action="store_true", help="refuse PORT and EPRT")
    ap.add_argument("--no-mlsd", action="store_true", help="know no MLSD or MLST")
    ap.add_argument("--drop-name", help="close the connection while this file is stored")
    ap.add_argument("--drop-after", type=int, default=65536, help="bytes of that file before closing")
    ap.add_argument("--disk-space", type=int, default=-1,
                    help="bytes the disk still takes (-1: no limit); a store that needs more keeps what "
                         "fits, closes its data connection and answers 451, as a server with a full disk")
    ap.add_argument("--http", action="store_true",
                    help="also serve ROOT over HTTP on a free loopback port, printed as HTTP <n>; requests "
                         "go to the --log file as \"HTTP GET <path>\"")
    ap.add_argument("--idle-timeout", type=float, default=120.0,
                    help="seconds a session may stay idle before the server closes it with 421")
    ap.add_argument("--lifetime", type=float, default=900.0)
    args = ap.parse_args()

    logging.basicConfig(level=logging.ERROR)
    auth = DummyAuthorizer()
    auth.add_user(args.user, args.password, args.root, perm=args.perm)

    log_lock = threading.Lock()
    disk = {"free": args.disk_space}

    class DropDTP(DTPHandler):
        def handle_read(self):
            if disk["free"] >= 0 and self.receive:
                return self.read_into_small_disk()
            DTPHandler.handle_read(self)
            f = self.file_obj
            if (args.drop_name and self.receive and f is not None
                    and os.path.basename(getattr(f, "name", "")) == args.drop_name
                    and self.tot_bytes_received >= args.drop_after):
                cmd = self.cmd_channel
                self.close()
                cmd.close()

        handle_read_event = handle_read

        def read_into_small_disk(self):
            try:
                chunk = self.recv(self.ac_in_buffer_size)
            except RetryError:
                return
            except OSError:
                return self.handle_error()
            self.tot_bytes_received += len(chunk)
            if not chunk:
                self.transfer_finished = True
                return
            room = min(disk["free"], len(chunk))
            self.file_obj.write(chunk[:room])
            disk["free"] -= room
            if room < len(chunk):
                self._resp = ("451 Failure writing to local file.", logging.warning)
                self.close()

    # Faults asked for on standard input, carried out on the server's loop.
    sessions = set()
    orders = []
    orders_lock = threading.Lock()
    faults = {"reset": 0}

    class Handler(FTPHandler):
        authorizer = auth
        dtp_handler = DropDTP
        timeout = args.idle_timeout
        auth_failed_timeout = 0.01

        def handle(self):
            if faults["reset"] > 0:
                faults["reset"] -= 1
                self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                self.close()
                return
            sessions.add(self)
            FTPHandler.handle(self)

        def on_disconnect(self):
            sessions.discard(self)

        def pre_process_command(self, line, cmd, arg):
            if args.log:
                shown = "PASS ****" if cmd == "PASS" else line
                with log_lock, open(args.log, "a", encoding="utf-8", errors="replace") as f:
                    f.write("%s %s\n" % (self.server.address_text, shown))
            FTPHandler.pre_process_command(self, line, cmd, arg)

    def refusing(mode):
        def handler(self, line):
            self.respond("502 %s mode refused here." % mode)
        return handler

    if args.no_passive:
        Handler.ftp_PASV = Handler.ftp_EPSV = refusing("Passive")
    if args.no_active:
        Handler.ftp_PORT = Handler.ftp_EPRT = refusing("Active")

    if args.no_mlsd:
        Handler.proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items() if k not in ("MLSD", "MLST")}

    server = FTPServer((args.host, args.port), Handler)
    server.address_text = "%s:%d" % server.socket.getsockname()[:2]
    print("PORT %d" % server.socket.getsockname()[1], flush=True)

    if args.http:
        class Files(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *a, **kw):
                super().__init__(*a, directory=args.root, **kw)

            def log_message(self, format, *a):
                if args.log:
                    with log_lock, open(args.log, "a", encoding="utf-8", errors="replace") as f:
                        f.write("HTTP %s %s\n" % (self.command, self.path))

        web = http.server.ThreadingHTTPServer((args.host, 0), Files)
        threading.Thread(target=web.serve_forever, daemon=True).start()
        print("HTTP %d" % web.server_address[1], flush=True)

    def carry_out_orders():
        with orders_lock:
            todo = orders[:]
            del orders[:]
        for words in todo:
            if words[0] == "expire":
                idle = [h for h in sessions if h.connected and not h._closing and h.data_channel is None]
                for h in idle:
                    h.handle_timeout()
                    if not h._closed:
                        h.close()
                answer = "EXPIRED %d" % len(idle)
            elif words[0] == "reset":
                faults["reset"] = int(words[1])
                answer = "RESET %d" % faults["reset"]
            else:
                answer = "UNKNOWN"
            print(answer, flush=True)

    server.ioloop.call_every(0.01, carry_out_orders)

    def watch_stdin():
        try:
            for line in sys.stdin:
                words = line.split()
                if words:
                    with orders_lock:
                        orders.append(words)
        finally:
            os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    threading.Timer(args.lifetime, lambda: os._exit(0)).start()
    # A bounded poll lets the orders run while no connection stirs.
    server.serve_forever(timeout=0.05, handle_exit=True)


if __name__ == "__main__":
    main()
