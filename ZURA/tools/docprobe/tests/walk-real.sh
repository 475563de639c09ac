#!/usr/bin/env bash
# Compares docprobe walk with mutool trace over a spread of real files:
#   walk-real.sh DOCPROBE LISTER FILES PAGES [FLOOR]
# takes FILES files evenly from the lister's list and their first PAGES
# pages; prints each differing page and the share of pages that agree, and
# fails when fewer than FLOOR per cent agree (default 85: what the walk
# reaches on the CTest sample of 12 files, 3 pages each, 23 of 27 pages, so
# that a regression shows). Over every Debian file but the large ones
# (first 3 pages, 1,819 pages that both read) 1,707 agree (93.8 %). The aim
# is 95; what keeps it from there is where the glyphs are (glyphs in
# another order than mutool's, glyph counts): of the paths, clips and
# colours only tug2005.pdf differs, where mutool is wrong (below). 91.2 %
# agreed before the walk kept a marked-content group's clip, walked pattern
# cells and left hidden layers out as mupdf does, and the comparison turned
# pages the right way and left soft masks' content out. (Words after a
# separator of no width shown with negative character spacing, as pdfTeX's
# fonts without a space have, are no longer moved by that spacing: 20 of 27
# sample pages agreed before, 23 after.)
# Where mutool is plainly wrong the page keeps our answer and differs:
# luatex-hyphen.pdf maps ligatures to six hexadecimal digits (<540068>, "Th");
# mutool, and pdftotext too, read U+5400 where we read 'T'.
# tug2005.pdf fills in an ICC-based RGB space (Apple's Generic RGB
# profile): mutool shows the raw components (0 0.51 0.9); we convert them
# through the profile to (0 0.592 0.918), as pdftoppm paints them.
# Type 3 fonts shown with TJ adjustments (pdfTeX's bitmap fonts, as in
# tikz-ladder-doc.pdf, bodegraph.pdf, schemabloc.pdf): mutool moves each
# glyph after an adjustment a little further than the adjustment's
# thousandths of the size; pdfminer puts them where we do.
set -uo pipefail
docprobe=$1 lister=$2 files=$3 pages=$4 floor=${5:-85}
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
