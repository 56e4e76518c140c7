#!/usr/bin/env bash
# The app icon's PNG sizes from icon.svg (committed; run again after changing the SVG).
# Needs Debian's librsvg2-bin for rsvg-convert.
set -euo pipefail
cd "$(dirname "$0")"
command -v rsvg-convert > /dev/null || {
  echo "make-icons: rsvg-convert is missing: apt-get install -y --no-install-recommends librsvg2-bin" >&2
  exit 1
}
for size in 192 512; do
  rsvg-convert -w "$size" -h "$size" icon.svg -o "icon-$size.png"
done
