#!/usr/bin/env bash
# Compares docprobe walk with mutool trace over a spread of real files:
#   walk-real.sh DOCPROBE LISTER FILES PAGES [FLOOR]
# takes FILES files evenly from the lister's list and their first PAGES
# pages; prints each differing page and the share of pages that agree, and
# fails when fewer than FLOOR per cent agree (default 90: the CTest sample
# of 12 files, 3 pages each, agrees on 27 of 27 pages here; another
# machine's list gives another sample). Over every Debian file but the large
# ones (first 3 pages, 1,819 pages that both read) 1,806 agree (99.3 %);
# the 13 others are pages where mutool is not the better judge, which keep
# our answer and differ:
# - luatex-hyphen.pdf maps ligatures to six hexadecimal digits (<540068>,
#   "Th"); mutool, and pdftotext too, read U+5400 where we read 'T';
# - glyph names of the form aN in a font without a map (LaTeX's line font in
#   mdwtools' footnote.pdf and doafter.pdf): mutool reads the character N,
#   we read the code, as pdftotext does;
# - ZapfDingbats' own glyphs (a171, a161, a140 in pgf-PeriodicTableManual.pdf,
#   robotarm.pdf, diagrams-examples.pdf): we read the code as a Latin-1
#   character, mutool reads another; neither is the dingbat that pdftotext
#   reads (U+27A0 for a171), which would take Adobe's list of the font's
#   glyph names;
# - tug2005.pdf fills in an ICC-based RGB space (Apple's Generic RGB
#   profile): mutool shows the raw components (0 0.51 0.9); we convert them
#   through the profile to (0 0.592 0.918), as pdftoppm paints them.
# mupdf moves along a line by widths kept in whole thousandths (a Type 3
# font's cut toward zero: pdfTeX's bitmap fonts shown with TJ adjustments,
# as in tikz-ladder-doc.pdf, bodegraph.pdf, schemabloc.pdf, drift by up to
# a thousandth of the size per glyph); pdfminer puts the glyphs where we do.
# walk-compare.py allows for that drift; judged without it
# (WALK_MUPDF_WIDTHS=exact) 1,777 pages agree (97.7 %).
set -uo pipefail
docprobe=$1 lister=$2 files=$3 pages=$4 floor=${5:-90}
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
