#!/usr/bin/env bash
# Prints the statements that fill the table cidade of a new database with
# every municipality of db/municipios.tsv (code, state letters, name). The
# text is UTF-8: isql-fb must run it with -ch UTF8, or the accented names
# arrive garbled.
set -euo pipefail
cd "$(dirname "$0")/.."
# A line that is not a 7-digit code, the state's two letters and a name
# stops it, as the program's own loader refuses one.
awk -F'\t' -v q="'" '{
  sub(/\r$/, "")
  if (NF != 3 || $1 !~ /^[0-9][0-9][0-9][0-9][0-9][0-9][0-9]$/ || $2 !~ /^[A-Z][A-Z]$/ || $3 == "") {
    printf "db/municipios.tsv, line %d: not a 7-digit code, the state letters and a name\n", NR > "/dev/stderr"
    exit 1
  }
  gsub(q, q q, $3)
  printf "INSERT INTO cidade (cidade_cod_ibge, cidade_descricao, uf_cod_ibge) VALUES (%s, %s, %s);\n",
    q $1 q, q $3 q, q substr($1, 1, 2) q
}' db/municipios.tsv
