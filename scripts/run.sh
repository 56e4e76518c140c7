#!/usr/bin/env bash
# Builds everything and starts tovalo-server on an embedded SQLite database
# with the seeded content. Ctrl-C stops it.
#   TOVALO_LISTEN  address to listen on (default 127.0.0.1:8080)
#   TOVALO_DB      database file or postgresql:// URL (default build/run/tovalo.db)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target tovalo-server

listen=${TOVALO_LISTEN:-127.0.0.1:8080}
mkdir -p build/run
db=${TOVALO_DB:-build/run/tovalo.db}

host=${listen%:*}
port=${listen##*:}
[ "$host" = "0.0.0.0" ] && host=$(hostname -I 2>/dev/null | awk '{print $1}')
echo
echo "Tovalo is starting: open http://${host}:${port}/"
echo
exec build/release/server/tovalo-server serve --listen "$listen" --db "$db" --static web
