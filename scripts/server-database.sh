#!/usr/bin/env bash
# The administrator's steps for a site whose workstations share one database
# on a Firebird 3 server (README, "A site with a Firebird server"). Runs on
# any machine that reaches the server and has isql-fb and gfix (package
# firebird3.0-utils), with the server administrator's login in ISC_USER
# (SYSDBA when unset) and ISC_PASSWORD:
#
#   scripts/server-database.sh create <server> <path>
#       the system's user PRADELO with the application's password, and a new
#       database at <path> on the server, made by PRADELO (its owner, so it
#       has every right the program needs) from db/schema.sql,
#       db/seed.sql and db/municipios.tsv.
#   scripts/server-database.sh grant <server> <path>
#       the same user, and its rights on an existing database of this
#       system: every table and view, every generator and procedure, and
#       ALTER ANY TABLE (the start-up's corrections make indexes, recompute
#       their statistics and drop an old trigger).
#
# <server> is what the workstations' servername key holds: the host name, or
# host/port when the server does not listen on port 3050. <path> is the
# database file's path on the server; the server's system user (firebird)
# must be able to write its folder.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: $0 create|grant <server> <path on the server>" >&2
  exit 2
}
[ $# -eq 3 ] || usage
mode=$1
server=$2
path=$3
case "$mode" in create | grant) ;; *) usage ;; esac
if [ -z "${ISC_PASSWORD:-}" ]; then
  echo "Set ISC_PASSWORD (and ISC_USER, SYSDBA when unset) to the server administrator's login" >&2
  exit 2
fi
admin=${ISC_USER:-SYSDBA}

# The program's login (src/data/dmConnection.cpp).
readonly user=PRADELO
readonly password='r4Vn8e!Qz'

database="$server:$path"
quoted=${database//\'/\'\'}

# What the administrator does about a step the server refused, said before
# the server's own text ($1), which names no remedy.
advice() {
  local folder
  folder=$(dirname "$path")
  case "$1" in
  *"Unable to complete network request"* | *"Failed to establish a connection"*)
    echo "Cannot reach the Firebird server $server: check that it runs, that it listens on the network (RemoteBindAddress in its firebird.conf) and that its port (3050, or the one given as host/port) is open to this machine."
    ;;
  *"user name and password are not defined"*)
    if [ "$2" = "$admin" ]; then
      echo "The server refused the login of $admin: set ISC_USER (SYSDBA when unset) and ISC_PASSWORD to the server administrator's login (on a Debian server, the password is in /etc/firebird/3.0/SYSDBA.password)."
    else
      echo "The server refused the login of $2 that this script has just set up: check the server's authentication settings (AuthServer and UserManager in its firebird.conf)."
    fi
    ;;
  *"O_CREAT"*"File exists"*)
    echo "There is a file at $path on the server already, and create never replaces one: give another path, or give $user its rights on that database with: $0 grant $server $path"
    ;;
  *"O_CREAT"*"Permission denied"*)
    echo "The server cannot create $path: the folder $folder must be writable by the server's system user (on the server: chown firebird:firebird $folder)."
    ;;
  *"O_CREAT"*"No such file or directory"*)
    echo "The folder $folder does not exist on the server: make it, writable by the server's system user (on the server: mkdir -p $folder && chown firebird:firebird $folder)."
    ;;
  *"is not a valid database"* | *"unsupported on-disk structure"*)
    echo "The server cannot use $path as a database: that file is not one it can open (a gbak backup, another kind of file, or a database of another Firebird version). Check the path; restore a backup into a new file with gbak -c; move a database of another Firebird version with a backup made by that version (gbak -b), restored by this server (gbak -c)."
    ;;
  *"Permission denied"* | *"read-write access to database"*)
    echo "The server cannot open $path for reading and writing: the file must belong to the server's system user (on the server: chown firebird:firebird $path; chmod 0660 $path)."
    ;;
  *"No such file or directory"*)
    echo "There is no database at $path on the server: check the path, which is the file's path on the server, not on this machine."
    ;;
  esac
}

# isql-fb with the script's input; when it fails, the advice above comes
# first, then the server's text. $1 is the login, for the advice.
isql_as() {
  local login=$1 output status=0
  shift
  output=$(isql-fb -q -b -user "$login" "$@" 2>&1) || status=$?
  if [ "$status" -ne 0 ]; then
    advice "$output" "$login" >&2
    printf '%s\n' "$output" >&2
  elif [ -n "$output" ]; then
    printf '%s\n' "$output"
  fi
  return "$status"
}

# The administrator's password stays in the environment, out of the process
# list; the program's own is no secret (README, "Security").
as_admin() {
  isql_as "$admin" "$@"
}
as_system() {
  isql_as "$user" -password "$password" "$@"
}

if [ "$mode" = grant ]; then
  as_admin "$database" <<SQL
create or alter user $user password '$password';
commit;
set term ^ ;
execute block as
  declare variable nome varchar(63);
begin
  for select trim(rdb\$relation_name) from rdb\$relations
      where coalesce(rdb\$system_flag, 0) = 0 into :nome do
    execute statement 'grant all on "' || replace(:nome, '"', '""') || '" to user $user';
  for select trim(rdb\$generator_name) from rdb\$generators
      where coalesce(rdb\$system_flag, 0) = 0 into :nome do
    execute statement 'grant usage on generator "' || replace(:nome, '"', '""') || '" to user $user';
  for select trim(rdb\$procedure_name) from rdb\$procedures
      where coalesce(rdb\$system_flag, 0) = 0 into :nome do
    execute statement 'grant execute on procedure "' || replace(:nome, '"', '""') || '" to user $user';
end^
set term ; ^
grant alter any table to user $user;
commit;
SQL
  echo "$user can use $database"
  exit 0
fi

# A user other than the administrator creates a database only with the
# right to; it is given for this one creation and taken back at once.
# CREATE USER and GRANT need an attachment, and the site's database does not
# exist yet: a throw-away database at its path serves.
as_admin <<SQL
create database '$quoted';
create or alter user $user password '$password';
grant create database to user $user;
commit;
drop database;
SQL
created=""
# A database left half made would be taken for the site's: it goes, or the
# administrator is told to remove it.
drop_unfinished() {
  [ -n "$created" ] || return 0
  if ! echo "drop database;" | isql-fb -q -b -user "$user" -password "$password" "$database" >/dev/null 2>&1; then
    echo "The unfinished database $path could not be dropped: remove that file on the server before running create again." >&2
  fi
}
trap drop_unfinished EXIT
if echo "create database '$quoted' page_size 8192 default character set ISO8859_1;" | as_system
then
  created=1
  if ! printf 'revoke create database from user %s;\ncommit;\n' "$user" | as_admin "$database"; then
    echo "$user keeps the right to create databases on $server: take it back as $admin, attached to any database of that server, with: revoke create database from user $user;" >&2
    exit 1
  fi
else
  as_admin <<SQL || echo "$user keeps the right to create databases on $server: take it back as $admin, attached to any database of that server, with: revoke create database from user $user;" >&2
create database '$quoted';
revoke create database from user $user;
commit;
drop database;
SQL
  exit 1
fi

# Every DDL statement of the schema commits by itself: with synchronous
# writes that is a disk flush each, minutes on a busy disk.
gfix -write async -user "$user" -password "$password" "$database"
{
  cat db/schema.sql
  echo
  echo "commit;"
  cat db/seed.sql
  echo
  scripts/municipios-sql.sh
  echo "commit;"
} | as_system -ch UTF8 "$database"
gfix -write sync -user "$user" -password "$password" "$database"
created=""
echo "Created $database, owned by $user"
