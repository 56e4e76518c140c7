#!/usr/bin/env bash
# Throw-away PostgreSQL cluster for the tests.
#   pg-cluster.sh start DIR   initdb, start on a free 127.0.0.1 port, print the URL
#   pg-cluster.sh stop DIR    stop the cluster started with DIR (and remove its data)
set -euo pipefail

cmd=${1:-}
dir=${2:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi

bindir=""
for d in /usr/lib/postgresql/*/bin; do
  [ -x "$d/initdb" ] && bindir=$d
done
if [ -z "$bindir" ]; then
  echo "pg-cluster: PostgreSQL server binaries not found (apt-get install postgresql)" >&2
  exit 1
fi

# initdb and postgres refuse to run as root.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

# The ports the kernel hands out to outgoing connections: a listener there can
# collide with any client's socket (a vote load leaves thousands behind), so
# the cluster's port is picked below that range. PG_CLUSTER_PORTS="p1 p2" fixes the
# candidates (to test the retry).
port_candidates() {
  if [ -n "${PG_CLUSTER_PORTS:-}" ]; then echo "$PG_CLUSTER_PORTS"; return; fi
  local lo=32768 range
  range=$(cat /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || true)
  [ -n "$range" ] && lo=${range%%[[:space:]]*}
  [ "$lo" -gt 12000 ] || lo=32768
  for _ in $(seq 1 20); do
    echo $((10000 + RANDOM % (lo - 10000)))
  done
}

case "$cmd" in
  start)
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    # The cluster lives in a folder of its own, owned by the user postgres runs
    # as and private to it: as root that is the postgres user, who may not be
    # allowed into DIR or the folders above it (mktemp -d makes them 0700).
    if [ "$(id -u)" -eq 0 ]; then
      home=$(mktemp -d /tmp/tovalo-pgdata.XXXXXX)
      chown postgres: "$home"
    else
      home=$dir/cluster
      mkdir -p "$home"
    fi
    chmod 700 "$home"
    echo "$home" >"$dir/cluster-home"
    as_owner "$bindir/initdb" -D "$home/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 ||
      { cat "$dir/initdb.log" >&2; exit 1; }
    # Another listener can still take the port between the pick and the bind:
    # then the next candidate is tried.
    port=""
    for p in $(port_candidates); do
      (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null && continue
      if as_owner "$bindir/pg_ctl" -D "$home/data" -l "$home/server.log" -w -t 60 \
        -o "-c listen_addresses=127.0.0.1 -p $p -k $home -c max_connections=200 -c fsync=on -c synchronous_commit=on" \
        start >/dev/null 2>&1; then
        port=$p
        break
      fi
      grep -q "could not bind\|could not create any TCP/IP sockets\|Address already in use" "$home/server.log" 2>/dev/null ||
        { cat "$home/server.log" >&2; exit 1; }
      as_owner truncate -s 0 "$home/server.log"
    done
    [ -n "$port" ] || { echo "pg-cluster: no port could be bound" >&2; cat "$home/server.log" >&2; exit 1; }
    as_owner "$bindir/psql" -h "$home" -p "$port" -U postgres -d postgres -qAt \
      -c "CREATE DATABASE tovalo_test ENCODING 'UTF8'" >/dev/null
    echo "$port" >"$dir/port"
    echo "postgresql://postgres@127.0.0.1:$port/tovalo_test"
    ;;
  stop)
    [ -f "$dir/cluster-home" ] || exit 0
    home=$(cat "$dir/cluster-home")
    if [ -f "$home/data/postmaster.pid" ]; then
      as_owner "$bindir/pg_ctl" -D "$home/data" -m fast -w stop >/dev/null
    fi
    case "$home" in
      /tmp/tovalo-pgdata.*) rm -rf "$home" ;;
    esac
    rm -f "$dir/cluster-home"
    ;;
  *)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
