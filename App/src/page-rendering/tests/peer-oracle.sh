#!/usr/bin/env bash
# The fixtures of make-peer-fixtures.py drawn by docprobe, pdftocairo and
# mutool at DPI: every page within LIMIT % differing pixels (of the pixels
# any of the three paints) of each peer; where the two peers differ from
# each other by more than LIMIT %, within LIMIT % of one of them. The pages
# are compared blurred by 2 pixels: the peers hint and smooth glyphs each
# their own way (some 30 % of a text line's pixels apart, 0.2 % blurred),
# while a wrong face or a missing glyph stays far apart (60 % and more).
# Prints "FILE PAGE CAIRO% MUTOOL% PEERS%" per page.
#   peer-oracle.sh DOCPROBE TESTS-SOURCE-DIR [DPI [LIMIT [FIXTURE...]]]
set -euo pipefail
docprobe=$1 here=$2 dpi=${3:-72} limit=${4:-1}
shift $(( $# < 4 ? $# : 4 ))
for tool in pdftocairo mutool; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh)"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/make-peer-fixtures.py" "$work" "$@"
status=0
for file in "$work"/*.pdf; do
  name=${file##*/}
  mkdir -p "$work/$name.ours" "$work/$name.cairo" "$work/$name.mutool"
  "$docprobe" render "$file" all --dpi "$dpi" --out "$work/$name.ours" --annots 2>"$work/$name.log" || {
    echo "$name: docprobe failed"; cat "$work/$name.log"; status=1; continue; }
  pdftocairo -png -cropbox -r "$dpi" "$file" "$work/$name.cairo/ref" 2>/dev/null || true
  mutool draw -q -r "$dpi" -o "$work/$name.mutool/ref-%d.png" "$file" 2>/dev/null || true
  # The peers against each other: the mutool pages stand as "ours".
  mkdir -p "$work/$name.peers"
  for page in "$work/$name.mutool"/ref-*.png; do
    n=${page##*/ref-}
    cp "$page" "$work/$name.peers/page-$n"
  done
  join <(/usr/bin/python3 "$here/page-diff.py" --ink --blur 2 "$work/$name.ours" "$work/$name.cairo" | sort) \
       <(/usr/bin/python3 "$here/page-diff.py" --ink --blur 2 "$work/$name.ours" "$work/$name.mutool" | sort) |
    join - <(/usr/bin/python3 "$here/page-diff.py" --ink --blur 2 "$work/$name.peers" "$work/$name.cairo" | sort) \
    >"$work/$name.table"
  allowed=$limit
  [[ -f $file.limit ]] && allowed=$(<"$file.limit")
  while read -r page _ _ cairo _ _ mutool _ _ peers; do
    echo "$name $page $cairo $mutool $peers"
    if awk -v c="$cairo" -v m="$mutool" -v p="$peers" -v l="$allowed" \
        'BEGIN { exit !(p <= l ? (c > l || m > l) : (c > l && m > l)) }'; then
      echo "$name page $page at $dpi dpi: $cairo % off pdftocairo, $mutool % off mutool (peers $peers % apart, $allowed % allowed)"
      status=1
    fi
  done <"$work/$name.table"
done
exit $status
