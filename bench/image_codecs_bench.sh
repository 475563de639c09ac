#!/usr/bin/env bash
# Makes a 24-megapixel JPEG (6000 x 4000) and a 10-megapixel JPEG 2000 file
# (3872 x 2592) from a generated picture and times the image codec glue on
# them next to djpeg and opj_decompress. Run by hand on a release build:
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZURA_BUILD_BENCH=ON
#   ninja -C build/release image_codecs_bench
#   bash bench/image_codecs_bench.sh [build/release]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
bench=$build/bin/image_codecs_bench
[ -x "$bench" ] || { echo "no $bench: build image_codecs_bench first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
picture() {
  /usr/bin/python3 - "$1" "$2" "$3" <<'PY'
import sys
w, h, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
with open(path, 'wb') as f:
    f.write(b'P6\n%d %d\n255\n' % (w, h))
    for y in range(h):
        f.write(bytes(((x * 7 + y * 3 + c * 85) ^ (x >> 3)) & 255 for x in range(w) for c in range(3)))
PY
}
picture 6000 4000 "$work/big.ppm"
cjpeg -quality 85 -outfile "$work/24mp.jpg" "$work/big.ppm"
picture 3872 2592 "$work/mid.ppm"
opj_compress -i "$work/mid.ppm" -o "$work/10mp.jp2" -r 20 >/dev/null
"$bench" "$work/24mp.jpg" "$work/10mp.jp2" --runs 3
