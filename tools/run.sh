#!/usr/bin/env bash
# Starts the program on the developer's local embedded database, logged in as "admin".
#
# The database lives in the user's data folder: ${XDG_DATA_HOME:-~/.local/share}/vexlager/
#   vexlager.fdb      the database
#   admin.password    the administrator's password (mode 0600), made up at random
# The first run creates both (the database from the schema, the group "Администраторы" and
# the user "admin"); later runs reuse them. The password never appears on a command line or
# in any output: the program reads it from the file (-PASSWORDFILE).
#
# VEXLAGER_BIN: the folder of vexlager and vexctl (default: build/bin of this tree).
# Further arguments go to the program as they are (e.g. -EXIT ends it after start-up).
set -euo pipefail

bin="${VEXLAGER_BIN:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/bin}"
data="${XDG_DATA_HOME:-$HOME/.local/share}/vexlager"
db="$data/vexlager.fdb"
pwfile="$data/admin.password"

umask 077
mkdir -p "$data"
chmod 700 "$data"

if [ ! -e "$db" ]; then
    echo "Создание базы $db"
    # Built under temporary names and moved into place once complete, so that a broken
    # first run leaves nothing a later run would take for a ready database.
    newdb="$data/vexlager.new.fdb"
    newpw="$data/admin.password.new"
    rm -f "$newdb" "$newpw"
    password="$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')"
    if [ "${#password}" -ne 32 ]; then
        echo "Не удалось получить случайный пароль" >&2
        exit 1
    fi
    printf '%s\n' "$password" >"$newpw"
    unset password
    chmod 600 "$newpw"
    "$bin/vexctl" db create "$newdb" >/dev/null
    "$bin/vexctl" user add --db "$newdb" --password-file "$newpw" --group "Администраторы" --admins admin >/dev/null
    mv -f "$newpw" "$pwfile"
    mv "$newdb" "$db"
    echo "Администратор admin, пароль в файле $pwfile"
elif [ ! -f "$pwfile" ]; then
    echo "Нет файла пароля $pwfile для базы $db." >&2
    echo "Удалите базу, чтобы создать ее заново с новым администратором." >&2
    exit 1
fi

exec "$bin/vexlager" -USER admin -DATABASE "$db" -PASSWORDFILE "$pwfile" "$@"
