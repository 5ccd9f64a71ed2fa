#!/usr/bin/env bash
# Runs the transfer benchmark end to end: builds transfer_bench if needed,
# starts pyftpdlib and vsftpd on 127.0.0.1 with temp roots, runs the
# benchmark against both and prints the table. Servers and temp files go
# away at the end, also on failure or Ctrl-C.
#
#   bench/run_transfer_bench.sh [--rounds N] [--size-mib M] [--clients ours,curl,lftp] [--only WORDS] ...
#
# Every argument goes on to transfer_bench (see transfer_bench --help).
# ROVEVU_BUILD_DIR picks the build folder (default build/).
# BENCH_TMP picks where the temp folder is made (default /tmp); it needs
# room for about three times the file size.
# BENCH_PREFIX runs the benchmark under a tool, e.g.
#   BENCH_PREFIX="valgrind --tool=callgrind --callgrind-out-file=/tmp/cg.out"
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ROVEVU_BUILD_DIR:-$ROOT/build}"
PY=/usr/bin/python3
VSFTPD=/usr/sbin/vsftpd

say() { echo "run_transfer_bench: $*" >&2; }

# --- build -----------------------------------------------------------------
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  say "configuring $BUILD (RelWithDebInfo)"
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
build_type="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$BUILD/CMakeCache.txt")"
case "$build_type" in
  Release|RelWithDebInfo|MinSizeRel) ;;
  *) say "warning: $BUILD is a '${build_type:-no type}' build; the numbers will not mean much" ;;
esac
say "building transfer_bench in $BUILD"
cmake --build "$BUILD" --target transfer_bench -j 2 >&2
BENCH="$BUILD/bench/transfer_bench"

for tool in curl cmp "$PY"; do
  command -v "$tool" >/dev/null || { say "$tool is missing (scripts/deps.sh installs it)"; exit 1; }
done
"$PY" -c 'import pyftpdlib' 2>/dev/null || { say "pyftpdlib is missing for $PY (python3-pyftpdlib)"; exit 1; }

# --- temp folders and clean-up -----------------------------------------------
TMP="$(mktemp -d "${BENCH_TMP:-/tmp}/rovevu-bench.XXXXXX")"
PIDS=()
cleanup() {
  local pid
  for pid in "${PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${PIDS[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$TMP"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

chmod 0755 "$TMP"
mkdir -p "$TMP/work" "$TMP/py"

# True once something accepts connections on 127.0.0.1:$1.
port_open() {
  "$PY" - "$1" <<'EOF'
import socket, sys
s = socket.socket()
s.settimeout(0.5)
try:
    s.connect(("127.0.0.1", int(sys.argv[1])))
except OSError:
    sys.exit(1)
EOF
}

free_port() {
  "$PY" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

SERVERS=()

# --- pyftpdlib -----------------------------------------------------------------
"$PY" "$ROOT/bench/pyftpd_bench.py" "$TMP/py" user secret >"$TMP/py.port" 2>"$TMP/py.log" &
PIDS+=($!)
py_port=""
for _ in $(seq 100); do
  py_port="$(head -n1 "$TMP/py.port" 2>/dev/null || true)"
  [ -n "$py_port" ] && break
  sleep 0.1
done
if [ -z "$py_port" ]; then
  say "pyftpdlib did not start:"; cat "$TMP/py.log" >&2; exit 1
fi
say "pyftpdlib on 127.0.0.1:$py_port"
SERVERS+=(--server "name=pyftpdlib,port=$py_port,user=user,pass=secret,local=$TMP/py,remote=/")

# --- vsftpd ---------------------------------------------------------------------
# Anonymous, with the writable folder pub/ owned by the session user. vsftpd
# needs root (it chroots and changes users) and refuses a writable chroot root.
if [ ! -x "$VSFTPD" ]; then
  say "vsftpd is not installed: measuring against pyftpdlib only"
elif [ "$(id -u)" -ne 0 ]; then
  say "vsftpd needs root: measuring against pyftpdlib only"
else
  vs_user=ftp
  id "$vs_user" >/dev/null 2>&1 || vs_user=nobody
  mkdir -p "$TMP/vs/root/pub" "$TMP/vs/empty"
  chmod 0755 "$TMP/vs" "$TMP/vs/root" "$TMP/vs/root/pub" "$TMP/vs/empty"
  chown "$vs_user": "$TMP/vs/root/pub"
  vs_port=""
  for attempt in 1 2 3; do
    port="$(free_port)"
    cat >"$TMP/vs/vsftpd.conf" <<EOF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$port
background=NO
anonymous_enable=YES
local_enable=NO
no_anon_password=YES
ftp_username=$vs_user
anon_root=$TMP/vs/root
write_enable=YES
anon_upload_enable=YES
anon_mkdir_write_enable=YES
anon_other_write_enable=YES
anon_world_readable_only=NO
anon_umask=022
seccomp_sandbox=NO
isolate=NO
isolate_network=NO
secure_chroot_dir=$TMP/vs/empty
pasv_enable=YES
pasv_address=127.0.0.1
pasv_addr_resolve=NO
port_enable=YES
connect_from_port_20=NO
xferlog_enable=NO
syslog_enable=NO
use_sendfile=YES
EOF
    chmod 0600 "$TMP/vs/vsftpd.conf"
    "$VSFTPD" "$TMP/vs/vsftpd.conf" >"$TMP/vs.log" 2>&1 &
    vs_pid=$!
    for _ in $(seq 50); do
      if port_open "$port"; then vs_port=$port; break; fi
      kill -0 "$vs_pid" 2>/dev/null || break
      sleep 0.1
    done
    if [ -n "$vs_port" ]; then PIDS+=("$vs_pid"); break; fi
    kill "$vs_pid" 2>/dev/null || true
    wait "$vs_pid" 2>/dev/null || true
    say "vsftpd attempt $attempt on port $port failed: $(tr '\n' ' ' <"$TMP/vs.log")"
  done
  if [ -n "$vs_port" ]; then
    say "vsftpd on 127.0.0.1:$vs_port"
    SERVERS+=(--server "name=vsftpd,port=$vs_port,user=anonymous,pass=guest@,local=$TMP/vs/root/pub,remote=/pub")
  else
    say "vsftpd did not start: measuring against pyftpdlib only"
  fi
fi

# --- run -------------------------------------------------------------------------
say "engine at $(git -C "$ROOT" rev-parse --short HEAD 2>/dev/null || echo '?')$(git -C "$ROOT" diff --quiet HEAD -- engine 2>/dev/null || echo ' (engine/ has local changes)')"
set +e
${BENCH_PREFIX:-} "$BENCH" --work "$TMP/work" "${SERVERS[@]}" "$@"
rc=$?
set -e
exit $rc
