#!/usr/bin/env bash
# The soft-mask fixtures rendered by docprobe and by pdftocairo at 72 and
# 150 dpi: each page within LIMIT % of pixels differing by more than 10 %.
# Files named *-mutool.pdf are judged by mutool draw instead. With --cairo,
# the page cairo masks with a gradient is compared instead of the fixtures.
#   softmask-oracle.sh DOCPROBE TESTS-SOURCE-DIR [LIMIT] [--cairo]
set -euo pipefail
docprobe=$1 here=$2 limit=${3:-1.0} which=${4:-}
for tool in pdftocairo mutool compare identify convert; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh)"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/softmask-fixtures.py" "$work" $which
if ! compgen -G "$work/*.pdf" >/dev/null; then
  echo "no fixture written (python3-cairo is missing for --cairo)"
  exit 1
fi
status=0
for file in "$work"/*.pdf; do
  for dpi in 72 150; do
    renderer=pdftocairo
    [[ $file == *-mutool.pdf ]] && renderer=mutool
    REFERENCE_RENDERER=$renderer bash "$here/compare-pages.sh" "$docprobe" "$limit" "$dpi" "$file" || status=1
  done
done
exit $status
