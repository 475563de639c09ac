#!/usr/bin/env bash
# Times `pdfprobe words` against pdftotext on pages that show N words at one
# spot (each `BT /F 10 Tf 100 400 Td (wordI) Tj ET`), best of RUNS runs, and
# prints the ratios; then the Word and Excel converters on the same pages
# when docprobe is built. Targets: 20,000 words within pdftotext's time;
# 100,000 within 5 s in words and in both converters (pass
# COUNTS="5000 20000 100000"; pdftotext takes minutes on 100,000).
# Run by hand on a release build:
#   bash scripts/build.sh release pdfprobe docprobe docxout xlsxout all-modules
#   bash bench/text_overlap_bench.sh [BUILD-DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
runs=${RUNS:-3}
counts=${COUNTS:-5000 20000}
[ -x "$build/bin/pdfprobe" ] || { echo "no $build/bin/pdfprobe: build it first" >&2; exit 2; }
source bench/measure.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for n in $counts; do
  /usr/bin/python3 - "$work/overlap-$n.pdf" "$n" <<'PY'
import sys
import pikepdf
pdf = pikepdf.new()
font = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1,
                                            BaseFont=pikepdf.Name.Helvetica))
content = "\n".join("BT /F 10 Tf 100 400 Td (word%d) Tj ET" % i for i in range(int(sys.argv[2])))
pdf.pages.append(pikepdf.Page(pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 612, 792],
    Resources=pikepdf.Dictionary(Font=pikepdf.Dictionary(F=font)), Contents=pdf.make_stream(content.encode()))))
pdf.save(sys.argv[1])
PY
  read -r ot om < <(measure "$runs" "$build/bin/pdfprobe" words "$work/overlap-$n.pdf" 1)
  read -r pt pm < <(measure "$runs" pdftotext "$work/overlap-$n.pdf" -)
  ours=$("$build/bin/pdfprobe" words "$work/overlap-$n.pdf" 1 | wc -l)
  theirs=$(pdftotext "$work/overlap-$n.pdf" - | wc -w)
  printf '%6d words at one spot: pdfprobe words %6.2f s (%d words), pdftotext %6.2f s (%d words): time %sx\n' \
    "$n" "$ot" "$ours" "$pt" "$theirs" "$(ratio "$ot" "$pt")"
  if [ -x "$build/bin/docprobe" ]; then
    read -r wt wm < <(measure 1 "$build/bin/docprobe" convert-word "$work/overlap-$n.pdf" "$work/overlap.docx" --temp "$work")
    read -r xt xm < <(measure 1 "$build/bin/docprobe" convert-excel "$work/overlap-$n.pdf" "$work/overlap.xml" --temp "$work")
    printf '%6d words at one spot: convert-word %6.2f s (%s MiB), convert-excel %6.2f s (%s MiB)\n' \
      "$n" "$wt" "$(mib "$wm")" "$xt" "$(mib "$xm")"
  fi
done
