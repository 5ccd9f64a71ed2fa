#!/usr/bin/env bash
# Runs the transfer benchmark end to end: builds transfer_bench if needed,
# starts pyftpdlib and vsftpd on 127.0.0.1 with temp roots, runs the
# benchmark against both and prints the table. Servers and temp files go
# away at the end, also on failure or Ctrl-C.
#
#   bench/run_transfer_bench.sh [--rounds N] [--size-mib M] [--clients ours,curl,lftp] [--only WORDS]
#                               [--in-process] ...
#
# Every argument but --in-process goes on to transfer_bench (see transfer_bench --help).
# ROVEVU_BUILD_DIR picks the build folder (default build/).
# BENCH_TMP picks where the temp folder is made; it needs room for about
# three times the file size. The default is /dev/shm (memory) when it has
# 4 GiB free, else /tmp: on a disk the servers' writes and the syncs between
# transfers slow every client down alike and hide the clients' own costs.
# BENCH_PREFIX runs the benchmark under a tool, e.g.
#   BENCH_PREFIX="valgrind --tool=callgrind --callgrind-out-file=/tmp/cg.out"
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ROVEVU_BUILD_DIR:-$ROOT/build}"
PY=/usr/bin/python3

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
cmake --build "$BUILD" --target transfer_bench ftp_session -j 2 >&2
BENCH="$BUILD/bench/transfer_bench"

# Ours runs as a process (ftp_session), timed like curl and lftp, unless
# --in-process asks for the engine inside transfer_bench (for profiling and
# the request-alone figures; that number flatters ours).
SESSION=(--session-program "$BUILD/bench/ftp_session")
ARGS=()
for a in "$@"; do
  if [ "$a" = "--in-process" ]; then SESSION=(); else ARGS+=("$a"); fi
done

for tool in curl cmp "$PY"; do
  command -v "$tool" >/dev/null || { say "$tool is missing (scripts/deps.sh installs it)"; exit 1; }
done
"$PY" -c 'import pyftpdlib' 2>/dev/null || { say "pyftpdlib is missing for $PY (python3-pyftpdlib)"; exit 1; }

# --- temp folders and clean-up -----------------------------------------------
if [ -z "${BENCH_TMP:-}" ]; then
  BENCH_TMP=/tmp
  shm_free_kib="$(df -Pk /dev/shm 2>/dev/null | awk 'NR == 2 { print $4 }')"
  if [ -n "$shm_free_kib" ] && [ "$shm_free_kib" -ge $((4 * 1024 * 1024)) ]; then
    BENCH_TMP=/dev/shm
  fi
fi
say "files in $BENCH_TMP"
TMP="$(mktemp -d "$BENCH_TMP/rovevu-bench.XXXXXX")"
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

source "$ROOT/bench/bench_vsftpd.sh"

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
if start_vsftpd "$TMP/vs"; then
  PIDS+=("$VS_PID")
  say "vsftpd on 127.0.0.1:$VS_PORT"
  SERVERS+=(--server "name=vsftpd,port=$VS_PORT,user=anonymous,pass=guest@,local=$TMP/vs/root/pub,remote=/pub")
else
  say "vsftpd cannot run here: measuring against pyftpdlib only"
fi

# --- run -------------------------------------------------------------------------
say "engine at $(git -C "$ROOT" rev-parse --short HEAD 2>/dev/null || echo '?')$(git -C "$ROOT" diff --quiet HEAD -- engine 2>/dev/null || echo ' (engine/ has local changes)')"
set +e
${BENCH_PREFIX:-} "$BENCH" --work "$TMP/work" "${SERVERS[@]}" "${SESSION[@]}" "${ARGS[@]}"
rc=$?
set -e
exit $rc
