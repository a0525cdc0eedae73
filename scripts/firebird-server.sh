#!/usr/bin/env bash
# shellcheck shell=bash
# Sourced by ./test.sh: fb_server_start makes a Firebird server on 127.0.0.1
# available to the tests of the server path, fb_server_stop ends it.
#
# The server is the run's own: the installed server binary, started by hand
# on a free port from a private root folder (the installation's
# configuration and plugins, and a copy of its security database), and
# stopped by its process id. Users the tests create live in that copy and go
# with it; the machine's security database and any server already running
# are never touched. MDFE_FB_SERVER_BIN names another server binary. Before
# the tests are told about the server, a SYSDBA login is tried; only a
# server that accepts it is exported.
#
# On success the tests find:
#   MDFE_FB_SERVER            "127.0.0.1/<port>" (prefix of "host/port:path")
#   MDFE_FB_SYSDBA_PASSWORD   the SYSDBA password (from SYSDBA.password)
# When no usable server is there, nothing is exported and a message says
# why; the server tests then skip, or fail under CI=true, and ./test.sh under
# CI=true stops before the tests.
#
# Can also be run directly: firebird-server.sh start|stop (state kept in
# $MDFE_FB_STATE, default $TMPDIR/mdfe-fb-server.state).

_fb_server_pid=""
_fb_server_log_file=""
_fb_server_root=""

_fb_server_log() {
  echo "firebird-server: $*" >&2
}

_fb_server_listening() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# A SYSDBA login through isql. The login is checked before the database is
# opened, so a missing file tells that the login itself went through.
_fb_server_login_ok() {
  local port="$1" password="$2" out
  command -v isql-fb >/dev/null 2>&1 || return 0
  out=$(printf 'select 1 from rdb$database;\n' |
    ISC_USER=SYSDBA ISC_PASSWORD="$password" timeout 20 \
      isql-fb -q "127.0.0.1/$port:/nonexistent/mdfe-login-check.fdb" 2>&1 || true)
  case "$out" in
  *"user name and password"* | *"during login"* | *"Unable to complete network request"*) return 1 ;;
  esac
  return 0
}

_fb_server_installation="${MDFE_FB_INSTALLATION:-/usr/lib/x86_64-linux-gnu/firebird/3.0}"
_fb_server_security="${MDFE_FB_SECURITY_DATABASE:-/var/lib/firebird/3.0/system/security3.fdb}"

# The installation seen from a folder of the run's own: links to its files,
# with the security database a copy (same SYSDBA password) that the server
# checks logins against and keeps its users in, and one process for every
# connection (a server that forks per connection would leave them alive
# when it is stopped). Plugins and character sets are copies: the server
# refuses plugins reached through a link to another folder.
_fb_server_prepare_root() {
  local root="$1" entry name
  [ -d "$_fb_server_installation" ] && [ -r "$_fb_server_security" ] || return 1
  for entry in "$_fb_server_installation"/*; do
    name=$(basename "$entry")
    case "$name" in
    databases.conf)
      sed "s|^[[:space:]]*security\.db[[:space:]]*=.*|security.db = $root/security3.fdb|" \
        "$entry" >"$root/$name" || return 1
      ;;
    firebird.conf)
      { cat "$entry" && printf '\nServerMode = Super\nSecurityDatabase = %s\n' \
        "$root/security3.fdb"; } >"$root/$name" || return 1
      ;;
    plugins | intl) cp -r "$entry" "$root/$name" || return 1 ;;
    *) ln -s "$entry" "$root/$name" || return 1 ;;
    esac
  done
  cp "$_fb_server_security" "$root/security3.fdb"
}

fb_server_start() {
  unset MDFE_FB_SERVER MDFE_FB_SYSDBA_PASSWORD
  local bin="${MDFE_FB_SERVER_BIN:-/usr/sbin/firebird}"
  local pwfile="${MDFE_FB_PASSWORD_FILE:-/etc/firebird/3.0/SYSDBA.password}"

  if [ ! -r "$pwfile" ]; then
    _fb_server_log "cannot read $pwfile (run as root); no server for the server tests"
    return 0
  fi
  local password
  password=$(sed -n 's/^ISC_PASSWORD="\{0,1\}\([^"]*\)"\{0,1\}[[:space:]]*$/\1/p' "$pwfile" | head -n 1)
  if [ -z "$password" ]; then
    _fb_server_log "no ISC_PASSWORD in $pwfile; no server for the server tests"
    return 0
  fi

  if [ ! -x "$bin" ]; then
    _fb_server_log "no Firebird server installed ($bin); no server for the server tests"
    return 0
  fi
  local port="" p
  for p in $(seq 3151 3250); do
    if ! _fb_server_listening "$p"; then
      port="$p"
      break
    fi
  done
  if [ -z "$port" ]; then
    _fb_server_log "no free port between 3151 and 3250; no server for the server tests"
    return 0
  fi
  _fb_server_root=$(mktemp -d "${TMPDIR:-/tmp}/mdfe-fbserver.XXXXXX")
  if ! _fb_server_prepare_root "$_fb_server_root"; then
    _fb_server_log "cannot prepare a server root from $_fb_server_installation; no server for the server tests"
    fb_server_stop
    return 0
  fi
  _fb_server_log_file="$_fb_server_root/server.log"
  FIREBIRD="$_fb_server_root" "$bin" -p "$port" >"$_fb_server_log_file" 2>&1 </dev/null &
  _fb_server_pid=$!
  # Stopped by its pid; disowned so that the shell reports nothing when it ends.
  disown "$_fb_server_pid" 2>/dev/null || true
  local up=""
  for _ in $(seq 1 50); do
    if _fb_server_listening "$port"; then
      up=1
      break
    fi
    kill -0 "$_fb_server_pid" 2>/dev/null || break
    sleep 0.2
  done
  if [ -z "$up" ]; then
    _fb_server_log "the server did not start; no server for the server tests"
    [ -s "$_fb_server_log_file" ] && sed 's/^/firebird-server:   /' "$_fb_server_log_file" >&2
    fb_server_stop
    return 0
  fi

  if ! _fb_server_login_ok "$port" "$password"; then
    _fb_server_log "the server on port $port refuses the SYSDBA login; no server for the server tests"
    fb_server_stop
    return 0
  fi
  export MDFE_FB_SERVER="127.0.0.1/$port"
  export MDFE_FB_SYSDBA_PASSWORD="$password"
  _fb_server_log "listening on 127.0.0.1:$port (pid $_fb_server_pid)"
  return 0
}

fb_server_stop() {
  local pid="$_fb_server_pid"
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
  if [ -n "$_fb_server_root" ]; then
    rm -rf "$_fb_server_root"
  fi
  _fb_server_pid=""
  _fb_server_log_file=""
  _fb_server_root=""
  unset MDFE_FB_SERVER MDFE_FB_SYSDBA_PASSWORD
  return 0
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  state="${MDFE_FB_STATE:-${TMPDIR:-/tmp}/mdfe-fb-server.state}"
  case "${1:-}" in
  start)
    fb_server_start
    if [ -n "${MDFE_FB_SERVER:-}" ]; then
      printf '%s\n%s\n' "$_fb_server_pid" "$_fb_server_root" >"$state"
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
