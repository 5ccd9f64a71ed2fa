#!/usr/bin/python3
"""Times whole client processes against one FTP server: our ftp_session and
curl, one session each (login, TYPE I, PASV or PORT, RETR or STOR, QUIT),
alternating which goes first, and prints the time ratio ours/curl per pair
and the median. Started by run_session_bench.sh, which provides the server.

Each run is timed from process start to exit (wall clock), with the child's
user and system time and its minor page faults from wait4(). Every copy is
checked: size after each run, bytes with a full compare on the first pair.
"""
import argparse
import filecmp
import os
import statistics
import subprocess
import sys
import time


def cpu_busy_fraction(interval=0.5):
    def sample():
        with open("/proc/stat") as f:
            v = [int(x) for x in f.readline().split()[1:]]
        return sum(v), v[3] + v[4]  # total, idle + iowait
    t0, i0 = sample()
    time.sleep(interval)
    t1, i1 = sample()
    return 1.0 - (i1 - i0) / max(1, t1 - t0)


def wait_quiet(limit_s, threshold=0.10):
    """Waits until other processes use less than threshold of the machine;
    returns False when it stayed busy for limit_s."""
    end = time.monotonic() + limit_s
    while True:
        if cpu_busy_fraction() < threshold:
            return True
        if time.monotonic() >= end:
            return False


def timed(cmd):
    start = time.perf_counter()
    p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, ru = os.wait4(p.pid, 0)
    wall = time.perf_counter() - start
    err = p.stderr.read().decode(errors="replace").strip()
    p.stderr.close()
    p.returncode = os.waitstatus_to_exitcode(status)
    return {"ok": p.returncode == 0, "err": err, "wall": wall, "user": ru.ru_utime,
            "sys": ru.ru_stime, "minflt": ru.ru_minflt}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ours", required=True, help="the ftp_session program")
    ap.add_argument("--port", required=True)
    ap.add_argument("--user", default="anonymous")
    ap.add_argument("--password", default="guest@")
    ap.add_argument("--remote-dir", default="pub", help="folder of the files, relative to the login folder")
    ap.add_argument("--server-dir", required=True, help="that folder on the local disk")
    ap.add_argument("--work", required=True, help="a folder for the local files (in memory: /dev/shm)")
    ap.add_argument("--size-mib", type=int, default=512)
    ap.add_argument("--pairs", type=int, default=7)
    ap.add_argument("--only", choices=["get", "put"])
    ap.add_argument("--active", action="store_true")
    ap.add_argument("--tls", action="store_true", help="explicit FTP over TLS, required (needs --cacert)")
    ap.add_argument("--cacert", help="the server's certificate (PEM)")
    ap.add_argument("--quiet-wait", type=float, default=30, help="seconds to wait for a quiet machine (0: never)")
    a = ap.parse_args()

    src = os.path.join(a.work, "source.bin")
    size = a.size_mib * 1024 * 1024
    with open("/dev/urandom", "rb") as r, open(src, "wb") as w:
        left = size
        while left:
            chunk = r.read(min(left, 1 << 20))
            w.write(chunk)
            left -= len(chunk)
    served = os.path.join(a.server_dir, "served.bin")
    subprocess.run(["cp", src, served], check=True)
    os.chmod(served, 0o644)

    url = f"ftp://127.0.0.1:{a.port}/{a.remote_dir}/"
    curl = ["curl", "-s", "-S", "-u", f"{a.user}:{a.password}"] + (["-P", "127.0.0.1"] if a.active else [])
    ours = [a.ours, "--port", a.port, "--user", a.user, "--pass", a.password, "--cwd", "/" + a.remote_dir] + (
        ["--active"] if a.active else [])
    if a.tls:
        curl += ["--ssl-reqd", "--cacert", a.cacert]
        ours += ["--tls", "explicit", "--cafile", a.cacert]

    def command(client, direction):
        if direction == "get":
            local = os.path.join(a.work, f"got-{client}.bin")
            if client == "curl":
                return curl + ["-o", local, url + "served.bin"], local, served
            return ours + ["get", "served.bin", local], local, served
        remote = os.path.join(a.server_dir, f"put-{client}.bin")
        if client == "curl":
            return curl + ["-T", src, url + f"put-{client}.bin"], remote, src
        return ours + ["put", f"put-{client}.bin", src], remote, src

    directions = [a.only] if a.only else ["get", "put"]
    mode = ("active" if a.active else "passive") + (", TLS" if a.tls else "")
    failed = False
    for direction in directions:
        print(f"\n{direction}, {mode}, {a.size_mib} MiB, files in {a.work}", flush=True)
        print(f"{'pair':>4} {'first':>5} {'ours s':>8} {'curl s':>8} {'ratio':>6} "
              f"{'ours MB/s':>9} {'curl MB/s':>9} {'ours minflt':>11} {'curl minflt':>11} "
              f"{'ours sys':>8} {'curl sys':>8}{'':2}", flush=True)
        rows = []
        for i in range(a.pairs):
            busy = a.quiet_wait > 0 and not wait_quiet(a.quiet_wait)
            order = ["ours", "curl"] if i % 2 == 0 else ["curl", "ours"]
            res = {}
            for client in order:
                cmd, out, ref = command(client, direction)
                if os.path.exists(out):
                    os.remove(out)
                r = timed(cmd)
                if r["ok"] and os.path.getsize(out) != size:
                    r["ok"], r["err"] = False, f"size {os.path.getsize(out)}, expected {size}"
                if r["ok"] and i == 0 and not filecmp.cmp(out, ref, shallow=False):
                    r["ok"], r["err"] = False, "the copy differs from the original"
                res[client] = r
            if not (res["ours"]["ok"] and res["curl"]["ok"]):
                failed = True
                for c in ("ours", "curl"):
                    if not res[c]["ok"]:
                        print(f"  {c} failed: {res[c]['err']}", flush=True)
                continue
            o, c = res["ours"], res["curl"]
            ratio = o["wall"] / c["wall"]
            rows.append((ratio, o, c, busy))
            mbs = lambda r: size / r["wall"] / 1e6
            print(f"{i + 1:>4} {order[0]:>5} {o['wall']:8.3f} {c['wall']:8.3f} {ratio:6.2f} "
                  f"{mbs(o):9.0f} {mbs(c):9.0f} {o['minflt']:11d} {c['minflt']:11d} "
                  f"{o['sys']:8.3f} {c['sys']:8.3f}{'  busy' if busy else ''}", flush=True)
        if rows:
            quiet = [r for r in rows if not r[3]] or rows
            med = statistics.median(r[0] for r in quiet)
            med_o = statistics.median(r[1]["wall"] for r in quiet)
            med_c = statistics.median(r[2]["wall"] for r in quiet)
            print(f"median of {len(quiet)} pairs: time ratio ours/curl {med:.2f} "
                  f"(ours {med_o:.3f} s = {size / med_o / 1e6:.0f} MB/s, "
                  f"curl {med_c:.3f} s = {size / med_c / 1e6:.0f} MB/s)"
                  + ("" if len(quiet) == len(rows) else f"; {len(rows) - len(quiet)} busy pairs left out"),
                  flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
