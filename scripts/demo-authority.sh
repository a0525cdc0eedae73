#!/usr/bin/env bash
# shellcheck shell=bash
# Sourced by ./run.sh: demo_authority_start starts the tax-authority stand-in
# for the demo database and points the demo station file at it;
# demo_authority_stop ends it. The stand-in is a simulation (homologation,
# its own throw-away CA and a certificate issued to the demo company's CNPJ):
# what it authorises is kept only while it runs.
#
# The station file is changed only when it is the demo's (its database is the
# demo database) and names no other authority: its MDF-e address is blank or
# the loopback address of an earlier stand-in. Otherwise nothing is started
# and the file is left as it is.

_demo_authority_pid=""

_demo_log() {
  echo "demo: $*" >&2
}

# demo_ini_get FILE SECTION KEY: the value, or nothing.
demo_ini_get() {
  awk -v s="$2" -v k="$3" '
    { sub(/\r$/, "") }
    /^[[:space:]]*\[.*\][[:space:]]*$/ { line = $0; gsub(/^[[:space:]]*\[|\][[:space:]]*$/, "", line); ins = (tolower(line) == tolower(s)); next }
    ins {
      eq = index($0, "=")
      if (eq > 0) {
        name = substr($0, 1, eq - 1); gsub(/^[[:space:]]+|[[:space:]]+$/, "", name)
        if (tolower(name) == tolower(k)) { print substr($0, eq + 1); exit }
      }
    }' "$1"
}

# demo_ini_set FILE SECTION KEY VALUE: writes the key, adding the section
# when it is missing; other lines stay as they are.
demo_ini_set() {
  local tmp
  tmp=$(mktemp "$1.XXXXXX")
  awk -v s="$2" -v k="$3" -v v="$4" '
    function flush() { if (ins && !done) { print k "=" v; done = 1 } }
    { sub(/\r$/, "") }
    /^[[:space:]]*\[.*\][[:space:]]*$/ {
      flush()
      line = $0; gsub(/^[[:space:]]*\[|\][[:space:]]*$/, "", line)
      ins = (tolower(line) == tolower(s)); print; next
    }
    ins {
      eq = index($0, "=")
      if (eq > 0) {
        name = substr($0, 1, eq - 1); gsub(/^[[:space:]]+|[[:space:]]+$/, "", name)
        if (tolower(name) == tolower(k)) { if (!done) { print k "=" v; done = 1 } next }
      }
    }
    { print }
    END { flush(); if (!done) { print ""; print "[" s "]"; print k "=" v } }' "$1" >"$tmp"
  mv "$tmp" "$1"
}

# True when the station file belongs to the demo database and names no
# authority of its own.
_demo_station_is_ours() {
  local ini=$1 db=$2 url
  [ -f "$ini" ] || return 1
  [ "$(demo_ini_get "$ini" "Data Location" pradelo)" = "$db" ] || return 1
  [ "$(demo_ini_get "$ini" "Data Location" servername)" = "embedded" ] || return 1
  url=$(demo_ini_get "$ini" WebServices UrlMDFe)
  [ -z "$url" ] || [[ "$url" =~ ^https://127\.0\.0\.1:[0-9]+/?$ ]]
}

# demo_authority_start BUILD_DIR
demo_authority_start() {
  local build_dir=$1
  local bin_dir="$build_dir/bin"
  local ini="$bin_dir/pd_config.ini"
  local program="$build_dir/tests/support/authority/authority-standin"
  local data_dir folder out
  data_dir="$(cd "$build_dir/demo" && pwd)"
  if ! _demo_station_is_ours "$ini" "$data_dir/mdfe.fdb"; then
    _demo_log "the station file names another database or authority; the stand-in is not started"
    return 0
  fi
  if [ ! -x "$program" ]; then
    _demo_log "$program is missing; the demo cannot send"
    return 0
  fi
  # A new CA and certificate each run: the store holds only this run's file.
  folder="$data_dir/autoridade"
  rm -rf "$folder"
  mkdir -p "$folder"
  out="$folder/standin.out"
  local cnpj name
  cnpj=$(printf "set heading off;\nselect trim(acgc) from cademp where acodemp = 1;\n" \
    | isql-fb -q -user PRADELO "$data_dir/mdfe.fdb" 2>/dev/null | tr -d '[:space:]' || true)
  name=$(printf "set heading off;\nselect trim(arazaosocial) from cademp where acodemp = 1;\n" \
    | isql-fb -q -user PRADELO "$data_dir/mdfe.fdb" 2>/dev/null | sed -e '/^[[:space:]]*$/d' -e 's/^[[:space:]]*//;s/[[:space:]]*$//' | head -n 1 || true)
  # A session of its own, away from the terminal: Ctrl+C and a closed
  # terminal reach the terminal's process group, and the stand-in must
  # outlive them until the program, which may be sending, has ended.
  # (setsid keeps the process id: a job started without job control does
  # not lead its process group.)
  setsid "$program" --folder "$folder" --cnpj "${cnpj:-11222333000181}" \
    --name "${name:-EMPRESA DEMONSTRACAO LTDA}" >"$out" 2>&1 </dev/null &
  _demo_authority_pid=$!
  local i url ca store serial
  for i in $(seq 1 100); do
    if grep -q '^Press Ctrl+C' "$out" 2>/dev/null; then break; fi
    if ! kill -0 "$_demo_authority_pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  url=$(sed -n 's/^Authority stand-in serving on //p' "$out")
  ca=$(sed -n 's/^  CA bundle: *//p' "$out")
  store=$(sed -n 's/^  certificate store: *//p' "$out")
  serial=$(sed -n 's/^  certificate serial: *//p' "$out")
  if [ -z "$url" ] || [ -z "$serial" ]; then
    _demo_log "the authority stand-in did not start; see $out"
    demo_authority_stop
    return 0
  fi
  demo_ini_set "$ini" WebServices UrlMDFe "$url"
  demo_ini_set "$ini" WebServices UrlNFe "$url"
  demo_ini_set "$ini" WebServices ArquivoCA "$ca"
  demo_ini_set "$ini" Certificados PastaUsuario "$store"
  demo_ini_set "$ini" NFe CertificadoCurrentUser 1
  demo_ini_set "$ini" NFe num_serie_cert "$serial"
  _demo_log "authority stand-in (homologation, a simulation) on $url; certificate $serial, password 1234"
  return 0
}

demo_authority_stop() {
  if [ -n "$_demo_authority_pid" ] && kill -0 "$_demo_authority_pid" 2>/dev/null; then
    kill "$_demo_authority_pid" 2>/dev/null || true
    wait "$_demo_authority_pid" 2>/dev/null || true
  fi
  _demo_authority_pid=""
  return 0
}
