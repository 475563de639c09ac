#!/usr/bin/env bash
# Times the PDF file loader against qpdf on a generated 2,000-page file:
# `pdfprobe objects` (open, resolve and print every object, reading every
# stream) next to `qpdf --json=1 --json-key=objects`, and `pdfprobe trailer`
# (open only: objects load lazily, so this must not grow with the file).
# Also a real manual (R-exts.pdf from Debian's r-doc-pdf, installed here when
# missing) rewritten with its objects in large object streams, where every
# object stream must be decoded once, not once per object.
# Run by hand on a release build:
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
#   ninja -C build/release -j4 pdfprobe
#   bash bench/loader_bench.sh [build/release] [pages]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
pages=${2:-2000}
probe=$build/bin/pdfprobe
[ -x "$probe" ] || { echo "no $probe: build pdfprobe first" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 ZURA/src/oldcore/core/tests/file/loader/make_fixtures.py "$work/fixtures" >/dev/null
# The base file has two pages; repeat it until the page count is reached.
args=()
for ((i = 0; i < pages / 2; i++)); do args+=("$work/fixtures/classic.pdf" 1-2); done
qpdf --empty --pages "${args[@]}" -- "$work/big.pdf"
qpdf --object-streams=generate "$work/big.pdf" "$work/big_objstm.pdf"
manual=/usr/share/R/doc/manual/R-exts.pdf
if [ ! -f "$manual" ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends r-doc-pdf >/dev/null
fi
/usr/bin/python3 bench/make_large_objstm.py "$manual" "$work/large_objstm.pdf"

# Best of three wall-clock runs, in seconds.
best() {
  local best_time=
  for _ in 1 2 3; do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    best_time=$(echo "$start $end ${best_time:-999999}" | awk '{t = $2 - $1; print (t < $3 ? t : $3)}')
  done
  echo "$best_time"
}

printf '%-22s %10s %10s %10s %8s %8s\n' file pdfprobe qpdf ratio open objects
for file in big.pdf big_objstm.pdf large_objstm.pdf; do
  ours=$(best "$probe" objects "$work/$file")
  theirs=$(best qpdf --json=1 --json-key=objects "$work/$file")
  open=$(best "$probe" trailer "$work/$file")
  count=$("$probe" objects "$work/$file" | wc -l)
  printf '%-22s %9.3fs %9.3fs %10.2f %7.3fs %8d\n' "$file" "$ours" "$theirs" \
    "$(echo "$ours $theirs" | awk '{print $1 / $2}')" "$open" "$count"
done
echo "ratio = pdfprobe / qpdf (below 1: the loader is faster); $pages pages"
