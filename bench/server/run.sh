#!/usr/bin/env bash
# Throughput and latency of tovalo-server against nginx serving the same bytes
# as static files: the feed, the soft answer, and a sample of the app's files
# with precompressed forms (nginx with gzip_static on). Everything on
# 127.0.0.1, in a temp folder.
#
#   bench/server/run.sh                 builds the release preset, 5 s per run
#   BENCH_SECONDS=3 bench/server/run.sh
#   BENCH_ROUNDS=3 bench/server/run.sh  every run repeated, pairs alternating; the ratios are
#                                       medians (a shared machine makes single runs noisy)
#   BENCH_BUILD_DIR=/path bench/server/run.sh   build there instead of build/release
#   BENCH_SERVER_ARGS="--handler-threads 0"     extra options for the server
#
# Needs wrk and nginx-light (scripts/deps.sh --bench installs them).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
secs=${BENCH_SECONDS:-5}
rounds=${BENCH_ROUNDS:-1}
conns=(16 64 256)

if [ -n "${BENCH_BUILD_DIR:-}" ]; then
  build=$BENCH_BUILD_DIR
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
else
  build=$root/build/release
  (cd "$root" && cmake --preset release >/dev/null)
fi
nice cmake --build "$build" --target tovalo-server -j8 >/dev/null
bin=$build/server/tovalo-server

for tool in wrk nginx curl; do
  command -v "$tool" >/dev/null || { echo "bench: $tool not found (bash scripts/deps.sh --bench)" >&2; exit 1; }
done

tmp=$(mktemp -d /tmp/tovalo-bench.XXXXXX)
chmod 755 "$tmp"
server_pid=""
nginx_started=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  [ -n "$nginx_started" ] && [ -f "$tmp/nginx.pid" ] && kill "$(cat "$tmp/nginx.pid")" 2>/dev/null || true
  sleep 0.2
  rm -rf "$tmp"
}
trap cleanup EXIT

# Below the range of outgoing ports, which wrk's many connections occupy.
free_port() {
  local p
  for _ in $(seq 1 50); do
    p=$((10000 + RANDOM % 20000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then echo "$p"; return; fi
  done
  echo "bench: no free port" >&2
  exit 1
}

mkdir -p "$tmp/www" "$tmp/app"
head -c 2048 /dev/urandom | base64 >"$tmp/www/app.js"

# A sample of the app's folder: a page, a content-named script and module
# (text that compresses like real code), each with .gz and .br forms.
{
  echo '<!doctype html><html lang="en"><head><meta charset="utf-8"><title>Tovalo</title>'
  for i in $(seq 1 40); do echo "<link rel=\"preload\" href=\"layout/screen$i.html\" as=\"fetch\">"; done
  echo '</head><body><main id="app"></main><script src="tovalo.3fa9c1d2.js"></script></body></html>'
} >"$tmp/app/index.html"
for i in $(seq 1 1500); do
  echo "function routine$i(state, deck) { const next = deck.draw(state.turn + $i); if (!next) return null; return { id: next.id, text: next.text.replace('{Player1}', state.players[$i % state.players.length]) }; }"
done >"$tmp/app/tovalo.3fa9c1d2.js"
for f in "$tmp/app/index.html" "$tmp/app/tovalo.3fa9c1d2.js"; do
  gzip -9 -k -n "$f"
  if command -v brotli >/dev/null; then brotli -q 11 -k "$f"; fi
done

# The first start creates and seeds the database. Every load comes from one
# address, so the cap per address is lifted as the vote limit is.
"$bin" serve --listen 127.0.0.1:0 --db "$tmp/bench.db" --static "$tmp/app" --vote-rate 0 \
  --max-connections-per-address 1000000 ${BENCH_SERVER_ARGS:-} >"$tmp/server.out" 2>"$tmp/server.err" &
server_pid=$!
for _ in $(seq 1 100); do
  grep -q "listening on" "$tmp/server.out" 2>/dev/null && break
  sleep 0.1
done
addr=$(grep -o 'listening on [0-9.:]*' "$tmp/server.out" | head -1 | cut -d' ' -f3)
[ -n "$addr" ] || { cat "$tmp/server.err" >&2; exit 1; }
base=http://$addr

feed_q="SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'en' AND category = 0 AND players <= 6"
soft_q="Select soft from Soft_manager where app = 'Tovalo' AND version = '2.1.7' AND platform = 1"
urlenc() {
  local s=$1 out="" c i
  for ((i = 0; i < ${#s}; i++)); do
    c=${s:i:1}
    case "$c" in
      [A-Za-z0-9._-]) out+=$c ;;
      " ") out+=+ ;;
      *) out+=$(printf '%%%02X' "'$c") ;;
    esac
  done
  printf '%s' "$out"
}
feed_body="query=$(urlenc "$feed_q")&rownbr=5"
soft_body="query=$(urlenc "$soft_q")&rownbr=1"

curl -sf -o "$tmp/www/feed.json" --data "$feed_body" "$base/QARN/getcontentjson.php"
curl -sf -o "$tmp/www/soft.txt" --data "$soft_body" "$base/Vyk/getcategorycontentpost.php"
vote_id=$(grep -o '"id":[0-9]*' "$tmp/www/feed.json" | head -1 | cut -d: -f2)
[ -n "$vote_id" ] || { echo "bench: the feed is empty" >&2; exit 1; }
vote_body="query=$(urlenc "UPDATE Corvane SET good = good+1 WHERE id=$vote_id")"
feed_bytes=$(stat -c %s "$tmp/www/feed.json")

nport=$(free_port)
cat >"$tmp/nginx.conf" <<CONF
worker_processes auto;
pid $tmp/nginx.pid;
error_log $tmp/nginx.err;
user root root;
events { worker_connections 4096; }
http {
  access_log off;
  client_body_temp_path $tmp/nginx-body;
  proxy_temp_path $tmp/nginx-proxy;
  fastcgi_temp_path $tmp/nginx-fcgi;
  uwsgi_temp_path $tmp/nginx-uwsgi;
  scgi_temp_path $tmp/nginx-scgi;
  default_type application/json;
  types { text/html html; text/javascript js; }
  server {
    listen 127.0.0.1:$nport;
    root $tmp/www;
    location /app/ {
      alias $tmp/app/;
      gzip_static on;
    }
  }
}
CONF
nginx -c "$tmp/nginx.conf" -p "$tmp"
nginx_started=1
for _ in $(seq 1 50); do
  curl -sf -o /dev/null "http://127.0.0.1:$nport/feed.json" && break
  sleep 0.1
done

# wrk's summary: requests/s, then p50 and p99 of the latency distribution.
run() {
  local label=$1 c=$2 url=$3 body=${4:-} accept=${5:-}
  local threads=$((c < 8 ? c : 8))
  local out
  local hdr=()
  [ -n "$accept" ] && hdr=(-H "Accept-Encoding: $accept")
  if [ -n "$body" ]; then
    out=$(BENCH_BODY="$body" wrk -t"$threads" -c"$c" -d"${secs}s" --latency "${hdr[@]}" -s "$root/bench/server/post.lua" "$url")
  else
    out=$(wrk -t"$threads" -c"$c" -d"${secs}s" --latency "${hdr[@]}" "$url")
  fi
  local rps p50 p99 errs
  rps=$(echo "$out" | awk '/Requests\/sec/ {print $2}')
  p50=$(echo "$out" | awk '$1 == "50%" {print $2}')
  p99=$(echo "$out" | awk '$1 == "99%" {print $2}')
  errs=$(echo "$out" | awk '/Non-2xx/ {print $NF}')
  printf "%-18s %5s %12s %10s %10s %s\n" "$label" "$c" "$rps" "$p50" "$p99" "${errs:+non-2xx: $errs}"
  local key="rps_${label//[^a-z]/_}_$c"
  eval "$key=\"\${$key:-} $rps\""
}

median() {
  tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Both servers must answer the same bytes, or the comparison means nothing.
same() {
  local what=$1 a=$2 b=$3 accept=${4:-identity}
  local x y
  x=$(curl -sf -H "Accept-Encoding: $accept" "$a" | sha256sum)
  y=$(curl -sf -H "Accept-Encoding: $accept" "$b" | sha256sum)
  [ "$x" = "$y" ] || { echo "bench: $what differs between the servers" >&2; exit 1; }
}
same "the page (gzip)" "$base/" "http://127.0.0.1:$nport/app/index.html" gzip
same "the script (gzip)" "$base/tovalo.3fa9c1d2.js" "http://127.0.0.1:$nport/app/tovalo.3fa9c1d2.js" gzip
same "the script" "$base/tovalo.3fa9c1d2.js" "http://127.0.0.1:$nport/app/tovalo.3fa9c1d2.js"
js_bytes=$(stat -c %s "$tmp/app/tovalo.3fa9c1d2.js.gz")

ratio() {
  local a=$1 b=$2 c=$3
  local x y
  x=$(eval echo "\$rps_${a}_$c" | median)
  y=$(eval echo "\$rps_${b}_$c" | median)
  awk -v x="$x" -v y="$y" -v c="$c" -v a="$a" 'BEGIN { printf "%-22s at %3d connections: %.2f  (%.0f / %.0f req/s)\n", a "/nginx", c, x / y, x, y }'
}

echo "tovalo-server $addr, nginx 127.0.0.1:$nport, feed $feed_bytes bytes, script $js_bytes bytes gzip, ${secs}s per run, $rounds round(s), $(nproc) cores"
printf "%-18s %5s %12s %10s %10s\n" what conns "req/s" p50 p99
for round in $(seq 1 "$rounds"); do
  for c in "${conns[@]}"; do
    run feed "$c" "$base/QARN/getcontentjson.php" "$feed_body"
    run nginx_feed "$c" "http://127.0.0.1:$nport/feed.json"
    run vote "$c" "$base/QV/postupdate.php" "$vote_body"
  done
  for c in 64 256; do
    run soft "$c" "$base/Vyk/getcategorycontentpost.php" "$soft_body"
    run nginx_soft "$c" "http://127.0.0.1:$nport/soft.txt"
    run page "$c" "$base/" "" "gzip, deflate"
    run nginx_page "$c" "http://127.0.0.1:$nport/app/index.html" "" "gzip, deflate"
    run script "$c" "$base/tovalo.3fa9c1d2.js" "" "gzip, deflate"
    run nginx_script "$c" "http://127.0.0.1:$nport/app/tovalo.3fa9c1d2.js" "" "gzip, deflate"
  done
done
echo
for c in "${conns[@]}"; do ratio feed nginx_feed "$c"; done
for c in 64 256; do
  ratio soft nginx_soft "$c"
  ratio page nginx_page "$c"
  ratio script nginx_script "$c"
done
