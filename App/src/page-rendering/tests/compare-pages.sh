#!/usr/bin/env bash
# Renders pages with docprobe and with pdftocairo and counts, per page, the
# pixels that differ by more than 10 % (ImageMagick's compare -metric AE
# -fuzz 10%). Prints "FILE PAGE DPI DIFFERING TOTAL PERCENT" per page and
# fails when a page's share is above LIMIT percent.
# With REFERENCE_FILE set, pdftocairo draws that file instead (the same
# pages without their annotations, say). With REFERENCE_RENDERER=mutool,
# mutool draw renders the reference in place of pdftocairo.
#   compare-pages.sh DOCPROBE LIMIT DPI FILE [PAGES]
set -euo pipefail
docprobe=$1 limit=$2 dpi=$3 file=$4 pages=${5:-all}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$docprobe" render "$file" "$pages" --dpi "$dpi" --out "$work/ours" 2>/dev/null
range=()
if [[ $pages != all ]]; then
  range=(-f "${pages%-*}" -l "${pages#*-}")
fi
if [[ ${REFERENCE_RENDERER:-} == mutool ]]; then
  mutool draw -q -r "$dpi" -o "$work/ref-%d.png" "${REFERENCE_FILE:-$file}" "${pages/all/1-N}" 2>/dev/null
else
  # The page is drawn within its crop box, as docprobe draws it.
  pdftocairo -png -cropbox -r "$dpi" "${range[@]}" "${REFERENCE_FILE:-$file}" "$work/ref"
fi
status=0
for ours in "$work"/ours/page-*.png; do
  n=${ours##*/page-}
  n=${n%.png}
  ref=$(ls "$work"/ref-*.png | grep -E -- "-0*$n\.png$" | head -1)
  if [[ -z $ref ]]; then
    echo "$file $n $dpi no reference page"
    status=1
    continue
  fi
  # Sizes may differ by a pixel where the page's size is not whole pixels:
  # both are cut to the smaller one. One identify reads both sizes and one
  # convert cuts both and counts (its -compare is compare's), where a
  # program per step would start five a page.
  read -r w1 h1 w2 h2 <<<"$(identify -format '%w %h ' "$ours" "$ref")"
  w=$(( w1 < w2 ? w1 : w2 )) h=$(( h1 < h2 ? h1 : h2 ))
  differing=$(convert "$ours" -crop "${w}x${h}+0+0" +repage -alpha off \
    \( "$ref" -background white -flatten -crop "${w}x${h}+0+0" +repage -alpha off \) \
    -metric AE -fuzz 10% -compare -format '%[distortion]' info: 2>&1 || true)
  differing=${differing%% *}
  total=$(( w * h ))
  read -r percent above < <(awk -v d="$differing" -v t="$total" -v l="$limit" \
    'BEGIN { p = sprintf("%.3f", 100 * d / t); print p, (p + 0 > l + 0) }')
  echo "$file $n $dpi $differing $total $percent"
  if [[ $above == 1 ]]; then
    status=1
  fi
done
exit $status
