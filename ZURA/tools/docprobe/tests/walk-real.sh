#!/usr/bin/env bash
# Compares docprobe walk with mutool trace over a spread of real files:
#   walk-real.sh DOCPROBE LISTER FILES PAGES [FLOOR]
# takes FILES files evenly from the lister's list and their first PAGES
# pages; prints each differing page and the share of pages that agree, and
# fails when fewer than FLOOR per cent agree (default 60: what the walk
# reaches today, so that a regression shows; the aim is 95, not yet met
# because of glyph names missing from the glyph list and Type 3 spacing).
set -uo pipefail
docprobe=$1 lister=$2 files=$3 pages=$4 floor=${5:-60}
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t all < <(bash "$lister" | grep -v -- '-large' )
[ "${#all[@]}" -gt 0 ] || { echo "no real files"; exit 0; }
step=$(( ${#all[@]} / files )); [ "$step" -ge 1 ] || step=1
agree=0 total=0
for ((i = 0; i < ${#all[@]} && i / step < files; i += step)); do
  f=${all[$i]}
  out=$(timeout 900 /usr/bin/python3 "$here/walk-compare.py" "$docprobe" "$f" $(seq 1 "$pages"))
  grep -E "differs|unreadable" <<<"$out" | sed "s|^|$f: |"
  read -r _ a _ t < <(tail -n1 <<<"$out")
  agree=$((agree + ${a:-0})); total=$((total + ${t:-0}))
done
echo "walk agrees with mutool trace on $agree of $total pages"
[ "$total" -eq 0 ] || [ $((agree * 100)) -ge $((total * floor)) ]
