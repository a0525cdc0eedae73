#!/usr/bin/env bash
# shellcheck shell=bash
# Sourced by ./test.sh: fb_server_start runs a private Firebird server on
# 127.0.0.1 for the tests of the server path, fb_server_stop ends it.
#
# The server gets a root folder of its own (configuration, a copy of the
# security database, lock files), so creating users for tests leaves the
# machine's installation untouched. The init system is not used: the server
# is started by hand and stopped by its process id.
#
# On success the tests find:
#   MDFE_FB_SERVER            "127.0.0.1/<port>" (prefix of "host/port:path")
#   MDFE_FB_SYSDBA_PASSWORD   the SYSDBA password of that server
# When the server cannot start, nothing is exported, a message says why and
# the server tests skip; the test run itself goes on.
#
# Can also be run directly: firebird-server.sh start|stop (state kept in
# $MDFE_FB_STATE, default /tmp/mdfe-fb-server.state).

_fb_server_lib=/usr/lib/x86_64-linux-gnu/firebird/3.0
_fb_server_bin=/usr/sbin/firebird
_fb_server_root=""
_fb_server_pid=""

_fb_server_log() {
  echo "firebird-server: $*" >&2
}

_fb_server_port_free() {
  # A refused connection means nobody listens there.
  ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

_fb_server_listening() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

fb_server_start() {
  unset MDFE_FB_SERVER MDFE_FB_SYSDBA_PASSWORD
  local lib="${MDFE_FB_LIB_DIR:-$_fb_server_lib}"
  local bin="${MDFE_FB_SERVER_BIN:-$_fb_server_bin}"
  local pwfile="${MDFE_FB_PASSWORD_FILE:-/etc/firebird/3.0/SYSDBA.password}"
  local secdb="${MDFE_FB_SECURITY_DB:-/var/lib/firebird/3.0/system/security3.fdb}"

  if [ ! -x "$bin" ] || [ ! -d "$lib" ]; then
    _fb_server_log "no Firebird server installed ($bin); server tests will be skipped"
    return 0
  fi
  if [ ! -r "$pwfile" ] || [ ! -r "$secdb" ]; then
    _fb_server_log "cannot read $pwfile or $secdb (run as root); server tests will be skipped"
    return 0
  fi
  local password
  password=$(sed -n 's/^ISC_PASSWORD="\{0,1\}\([^"]*\)"\{0,1\}[[:space:]]*$/\1/p' "$pwfile" | head -n 1)
  if [ -z "$password" ]; then
    _fb_server_log "no ISC_PASSWORD in $pwfile; server tests will be skipped"
    return 0
  fi

  local root
  if ! root=$(mktemp -d "${TMPDIR:-/tmp}/mdfe-fbserver.XXXXXX"); then
    _fb_server_log "cannot create a folder for the server; server tests will be skipped"
    return 0
  fi
  local item
  for item in UDF intl lib plugins firebird.msg plugins.conf fbtrace.conf; do
    [ -e "$lib/$item" ] && ln -s "$lib/$item" "$root/$item"
  done
  mkdir -p "$root/lock"
  if ! cp "$secdb" "$root/security3.fdb" || ! cp "$lib/firebird.conf" "$root/firebird.conf"; then
    _fb_server_log "cannot copy the server files; server tests will be skipped"
    rm -rf "$root"
    return 0
  fi

  local port
  for port in $(seq 3151 3250); do
    _fb_server_port_free "$port" && break
    port=""
  done
  if [ -z "$port" ]; then
    _fb_server_log "no free port between 3151 and 3250; server tests will be skipped"
    rm -rf "$root"
    return 0
  fi
  {
    echo ""
    echo "# Private test server"
    echo "RemoteBindAddress = 127.0.0.1"
    echo "RemoteServicePort = $port"
    echo "SecurityDatabase = $root/security3.fdb"
  } >>"$root/firebird.conf"
  echo "security.db = $root/security3.fdb" >"$root/databases.conf"

  FIREBIRD="$root" FIREBIRD_LOCK="$root/lock" "$bin" -p "$port" >"$root/server.log" 2>&1 </dev/null &
  local pid=$!

  local i
  for i in $(seq 1 50); do
    if _fb_server_listening "$port"; then
      _fb_server_root="$root"
      _fb_server_pid="$pid"
      export MDFE_FB_SERVER="127.0.0.1/$port"
      export MDFE_FB_SYSDBA_PASSWORD="$password"
      _fb_server_log "listening on 127.0.0.1:$port (pid $pid)"
      return 0
    fi
    if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then
      break
    fi
    sleep 0.2
  done
  _fb_server_log "the server did not start; server tests will be skipped"
  [ -s "$root/server.log" ] && sed 's/^/firebird-server:   /' "$root/server.log" >&2
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null
  fi
  rm -rf "$root"
  return 0
}

fb_server_stop() {
  local pid="$_fb_server_pid"
  local root="$_fb_server_root"
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null
    local i
    for i in $(seq 1 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
      kill -9 "$pid" 2>/dev/null
    fi
  fi
  if [ -n "$root" ] && [ -d "$root" ]; then
    rm -rf "$root"
  fi
  _fb_server_pid=""
  _fb_server_root=""
  unset MDFE_FB_SERVER MDFE_FB_SYSDBA_PASSWORD
  return 0
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  state="${MDFE_FB_STATE:-/tmp/mdfe-fb-server.state}"
  case "${1:-}" in
  start)
    fb_server_start
    if [ -n "${MDFE_FB_SERVER:-}" ]; then
      printf '%s\n%s\n%s\n%s\n' "$_fb_server_pid" "$_fb_server_root" "$MDFE_FB_SERVER" \
        "$MDFE_FB_SYSDBA_PASSWORD" >"$state"
      echo "export MDFE_FB_SERVER=$MDFE_FB_SERVER MDFE_FB_SYSDBA_PASSWORD=$MDFE_FB_SYSDBA_PASSWORD"
    fi
    ;;
  stop)
    if [ -r "$state" ]; then
      _fb_server_pid=$(sed -n 1p "$state")
      _fb_server_root=$(sed -n 2p "$state")
      fb_server_stop
      rm -f "$state"
    fi
    ;;
  *)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
  esac
fi
