#!/usr/bin/env bash
# Builds everything and runs every test: the native build under AddressSanitizer
# and UndefinedBehaviorSanitizer (game, engine, server against SQLite and a
# throw-away PostgreSQL), the fuzz targets for a bounded time, the page's scripts
# type-checked and linted, the web app built with emscripten, and the end-to-end
# flows in chromium against a real server.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/deps.sh

export NODE_PATH=/usr/share/nodejs
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
fuzz_seconds=${TOVALO_FUZZ_SECONDS:-20}

echo "== native build (ASan + UBSan)"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"

pgdir=""
cleanup() {
  if [ -n "$pgdir" ]; then
    bash "$root/scripts/pg-cluster.sh" stop "$pgdir" >/dev/null 2>&1 || true
    rm -rf "$pgdir"
  fi
}
trap cleanup EXIT

echo "== throw-away PostgreSQL for the server tests"
pgdir=$(mktemp -d /tmp/tovalo-pg.XXXXXX)
TOVALO_TEST_PG_URL=$(bash scripts/pg-cluster.sh start "$pgdir")
export TOVALO_TEST_PG_URL

echo "== tests"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The PostgreSQL tests share one database: they run one at a time, after the rest.
ctest --test-dir build/asan --output-on-failure -j "$jobs" --timeout 600 -E postgres
ctest --test-dir build/asan --output-on-failure -j 1 --timeout 600 -R postgres

echo "== fuzz targets (${fuzz_seconds} s each)"
cmake --preset fuzz -DTOVALO_FUZZ_SECONDS="$fuzz_seconds" >/dev/null
cmake --build --preset fuzz -j "$jobs"
ctest --test-dir build/fuzz --output-on-failure -j "$jobs"

echo "== npm packages of the web app and its tests"
npm ci --no-audit --no-fund

echo "== the page's scripts: type check (tsc) and lint (eslint)"
npm run --silent typecheck
npm run --silent lint

echo "== WebAssembly: the web app"
emcmake cmake -S . -B build/wasm -G Ninja -DTOVALO_SERVER=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/wasm -j "$jobs"

echo "== end-to-end flows (chromium, a phone viewport, 4x CPU slowdown, tovalo-server on SQLite)"
TOVALO_SERVER_BIN="$root/build/asan/server/tovalo-server" TOVALO_APP_DIR="$root/build/wasm/app" \
  ASAN_OPTIONS=detect_leaks=0 node --test --test-concurrency=1 e2e/

echo "all tests passed"
