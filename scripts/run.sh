#!/usr/bin/env bash
# Builds the server and the web app, then serves both on one origin from an
# embedded SQLite database (created and seeded on first start). Ctrl-C stops it.
#   TOVALO_LISTEN  address to listen on (default 127.0.0.1:8080; 0.0.0.0:8080 for the
#                  phones of the local network)
#   TOVALO_DB      database file or postgresql:// URL (default build/run/tovalo.db)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
export NODE_PATH=/usr/share/nodejs
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

# The capture library and fonts the app ships come from npm.
if [ ! -d node_modules/html-to-image ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi

cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target tovalo-server
emcmake cmake --preset wasm >/dev/null
cmake --build --preset wasm -j "$jobs"

listen=${TOVALO_LISTEN:-127.0.0.1:8080}
mkdir -p build/run
db=${TOVALO_DB:-build/run/tovalo.db}

host=${listen%:*}
port=${listen##*:}
echo
echo "Tovalo is starting: open http://${host/0.0.0.0/127.0.0.1}:${port}/ in a browser"
if [ "$host" = "0.0.0.0" ]; then
  for lan in $(hostname -I 2>/dev/null); do
    case "$lan" in *:*) continue ;; esac
    echo "  phones on this network: http://${lan}:${port}/  (the firewall must let port ${port} in)"
  done
else
  echo "  for the phones of the local network: TOVALO_LISTEN=0.0.0.0:${port} bash scripts/run.sh"
fi
echo
exec build/release/server/tovalo-server serve --listen "$listen" --db "$db" --static build/wasm/app
