#!/usr/bin/env bash
# Prepares, on first run, the embedded demo database and the station file
# "pd_config.ini" beside the executable. Later runs leave both as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
bin_dir="$build_dir/bin"
ini="$bin_dir/pd_config.ini"

mkdir -p "$build_dir/demo" "$bin_dir"
# Absolute, whether the build folder was given relative or absolute: the
# station file names the database by this path.
data_dir="$(cd "$build_dir/demo" && pwd)"
db="$data_dir/mdfe.fdb"

# The program logs on as PRADELO: the database must be that user's. A demo
# database made by an older version of this script under another owner is
# made again.
if [ -f "$db" ]; then
  owner=$(printf "set heading off;\nselect trim(rdb\$owner_name) from rdb\$relations where rdb\$relation_name = 'TABPARAM';\n" \
    | isql-fb -q -user PRADELO "$db" 2>/dev/null | tr -d '[:space:]' || true)
  if [ "$owner" != "PRADELO" ]; then
    echo "Remaking the demo database $db (it belongs to ${owner:-another user})"
    rm -f "$db"
  fi
fi

if [ ! -f "$db" ]; then
  echo "Creating the demo database $db"
  tmp_sql=$(mktemp)
  trap 'rm -f "$tmp_sql"' EXIT
  {
    echo "create database '${db//\'/\'\'}' user 'PRADELO' page_size 8192 default character set ISO8859_1;"
    cat db/schema.sql
    echo
    echo "commit;"
    [ -f db/seed.sql ] && cat db/seed.sql
    echo
    scripts/municipios-sql.sh
    echo "commit;"
  } > "$tmp_sql"
  if ! isql-fb -q -b -e -ch UTF8 -i "$tmp_sql" > "$data_dir/create.log" 2>&1; then
    echo "Could not create the demo database; see $data_dir/create.log" >&2
    rm -f "$db"
    exit 1
  fi
fi

# Demo databases made before the seed held the QR-code consultation address
# stop every send on it: fill it where it is still empty.
printf "update tabparam set mdfe_ws_cons_qrcode = 'https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode' where coalesce(trim(mdfe_ws_cons_qrcode), '') = '';\ncommit;\n" \
  | isql-fb -q -b -user PRADELO "$db" > /dev/null 2>&1 || true
# Older demo databases lacked values the configuration dialog insists on.
printf "update tabparam set nfce_uf_sefaz = uf where coalesce(trim(nfce_uf_sefaz), '') = '';\nupdate tabparam set dias_validade_cotacao = 7 where coalesce(dias_validade_cotacao, 0) not between 1 and 15;\ncommit;\n" \
  | isql-fb -q -b -user PRADELO "$db" > /dev/null 2>&1 || true

# The demo makes no backup on leaving and prints no bank slips: the
# configuration dialog would otherwise ask for a backup folder and a slip
# template first. Station files of earlier demos get the same.
# shellcheck disable=SC1091
source scripts/demo-authority.sh
if [ ! -f "$ini" ]; then
  cat > "$ini" <<INI
[Data Location]
pradelo=$db
servername=embedded
fazer_bck_aosair=0

[Boletos]
ArquivoBoletoFastReport=
INI
elif [ "$(demo_ini_get "$ini" "Data Location" pradelo)" = "$db" ]; then
  if ! grep -qi '^fazer_bck_aosair=' "$ini"; then
    demo_ini_set "$ini" "Data Location" fazer_bck_aosair 0
  fi
  if ! grep -qi '^ArquivoBoletoFastReport=' "$ini"; then
    demo_ini_set "$ini" Boletos ArquivoBoletoFastReport ""
  fi
fi
