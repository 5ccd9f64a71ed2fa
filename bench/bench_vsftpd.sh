# Sourced by the benchmark scripts: starts vsftpd in the foreground on
# 127.0.0.1 with a free port, anonymous, with the writable folder pub/ owned
# by the session user. vsftpd needs root (it chroots and changes users) and
# refuses a writable chroot root.
#
#   start_vsftpd DIR     DIR: an empty folder for the root, the config and the log
#
# Sets VS_PORT and VS_PID on success (the caller stops VS_PID), returns 1 with
# the reason on stderr otherwise. Needs port_open and free_port. VS_EXTRA_CONF,
# when set, is appended to the config (TLS settings, for instance).

VSFTPD=/usr/sbin/vsftpd

# True once something accepts connections on 127.0.0.1:$1.
port_open() {
  /usr/bin/python3 - "$1" <<'EOF'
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
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

start_vsftpd() {
  local dir="$1" vs_user port attempt
  VS_PORT=""
  VS_PID=""
  if [ ! -x "$VSFTPD" ]; then
    echo "vsftpd is not installed" >&2; return 1
  fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "vsftpd needs root" >&2; return 1
  fi
  vs_user=ftp
  id "$vs_user" >/dev/null 2>&1 || vs_user=nobody
  mkdir -p "$dir/root/pub" "$dir/empty"
  chmod 0755 "$dir" "$dir/root" "$dir/root/pub" "$dir/empty"
  chown "$vs_user": "$dir/root/pub"
  for attempt in 1 2 3; do
    port="$(free_port)"
    cat >"$dir/vsftpd.conf" <<EOF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$port
background=NO
anonymous_enable=YES
local_enable=NO
no_anon_password=YES
ftp_username=$vs_user
anon_root=$dir/root
write_enable=YES
anon_upload_enable=YES
anon_mkdir_write_enable=YES
anon_other_write_enable=YES
anon_world_readable_only=NO
anon_umask=022
seccomp_sandbox=NO
isolate=NO
isolate_network=NO
secure_chroot_dir=$dir/empty
pasv_enable=YES
pasv_address=127.0.0.1
pasv_addr_resolve=NO
port_enable=YES
connect_from_port_20=NO
xferlog_enable=NO
syslog_enable=NO
use_sendfile=YES
${VS_EXTRA_CONF:-}
EOF
    # vsftpd takes its config only from a file owned by root.
    chmod 0600 "$dir/vsftpd.conf"
    "$VSFTPD" "$dir/vsftpd.conf" >"$dir/vsftpd.log" 2>&1 &
    VS_PID=$!
    for _ in $(seq 50); do
      if port_open "$port"; then VS_PORT=$port; return 0; fi
      kill -0 "$VS_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill "$VS_PID" 2>/dev/null || true
    wait "$VS_PID" 2>/dev/null || true
    VS_PID=""
    echo "vsftpd attempt $attempt on port $port failed: $(tr '\n' ' ' <"$dir/vsftpd.log")" >&2
  done
  return 1
}
