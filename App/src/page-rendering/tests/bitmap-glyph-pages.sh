#!/usr/bin/env bash
# Pages of real files set in TeX bitmap fonts (Type 3 glyphs that draw
# stencil images, shrunk at 72 dpi) rendered by docprobe and by pdftocairo:
# fails when a page has more than LIMIT % of its pixels differing by more
# than 10 %. Files the machine lacks are skipped.
#   bitmap-glyph-pages.sh DOCPROBE [LIMIT]
set -uo pipefail
docprobe=$1 limit=${2:-1}
here=$(cd "$(dirname "$0")" && pwd)
docs=/usr/share/doc/texlive-doc/latex
pages=(
  "$docs/fast-diagram/help.pdf 1-3"
  "$docs/xkeyval/xkeyval.pdf 2-3"
  "$docs/bodegraph/bodegraph.pdf 3-3"
)
status=0 compared=0
for entry in "${pages[@]}"; do
  read -r file range <<<"$entry"
  [[ -f $file ]] || continue
  bash "$here/compare-pages.sh" "$docprobe" "$limit" 72 "$file" "$range" || status=1
  compared=$((compared + 1))
done
echo "compared $compared files"
exit $status
