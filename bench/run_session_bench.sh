#!/usr/bin/env bash
# Times our engine against curl as whole processes: one session each against
# vsftpd on 127.0.0.1, files in memory (/dev/shm), alternating which client
# goes first, with the time ratio ours/curl per pair and the median.
#
#   bench/run_session_bench.sh [--pairs N] [--size-mib M] [--only get|put] [--active] [--quiet-wait S] [--tls]
#
# --tls: vsftpd requires TLS (explicit, AUTH TLS; data connections must
# resume the control connection's session) with a certificate made here by
# openssl; curl runs with --ssl-reqd --cacert, ours with --tls explicit --cafile.
#
# Every argument goes on to bench/session_bench.py. ROVEVU_BUILD_DIR picks the
# build folder (default build/). The server and every file go away at the
# end, also on failure or Ctrl-C. Needs root for vsftpd and room in /dev/shm
# for about four times the file size.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ROVEVU_BUILD_DIR:-$ROOT/build}"
say() { echo "run_session_bench: $*" >&2; }

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  say "configuring $BUILD (RelWithDebInfo)"
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
case "$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$BUILD/CMakeCache.txt")" in
  Release|RelWithDebInfo|MinSizeRel) ;;
  *) say "warning: not an optimised build; the numbers will not mean much" ;;
esac
say "building ftp_session in $BUILD"
cmake --build "$BUILD" --target ftp_session -j 2 >&2
command -v curl >/dev/null || { say "curl is missing (scripts/deps.sh installs it)"; exit 1; }

source "$ROOT/bench/bench_vsftpd.sh"

TMP="$(mktemp -d /dev/shm/rovevu-session-bench.XXXXXX)"
VS_PID=""
cleanup() {
  if [ -n "$VS_PID" ]; then
    kill "$VS_PID" 2>/dev/null || true
    wait "$VS_PID" 2>/dev/null || true
  fi
  rm -rf "$TMP"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
chmod 0755 "$TMP"
mkdir -p "$TMP/work"

TLS_ARGS=()
for arg in "$@"; do
  if [ "$arg" = "--tls" ]; then
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost \
      -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
      -keyout "$TMP/key.pem" -out "$TMP/cert.pem" 2>/dev/null || { say "openssl failed"; exit 1; }
    VS_EXTRA_CONF="ssl_enable=YES
allow_anon_ssl=YES
force_anon_logins_ssl=YES
force_anon_data_ssl=YES
require_ssl_reuse=YES
rsa_cert_file=$TMP/cert.pem
rsa_private_key_file=$TMP/key.pem"
    TLS_ARGS=(--cacert "$TMP/cert.pem")
  fi
done

start_vsftpd "$TMP/vs" || { say "vsftpd cannot run here"; exit 1; }
say "vsftpd on 127.0.0.1:$VS_PORT, engine at $(git -C "$ROOT" rev-parse --short HEAD 2>/dev/null || echo '?')"
say "load now: $(cut -d' ' -f1-3 /proc/loadavg)"

set +e
/usr/bin/python3 "$ROOT/bench/session_bench.py" --ours "$BUILD/bench/ftp_session" --port "$VS_PORT" \
  --user anonymous --password guest@ --remote-dir pub --server-dir "$TMP/vs/root/pub" --work "$TMP/work" "${TLS_ARGS[@]}" "$@"
rc=$?
set -e
exit $rc
