#!/usr/bin/env bash
# Times filling a form of 5,000 text fields (50 pages of 100, made with
# pikepdf): forms_fill_bench reads the field tree and the widgets, sets every
# value with its appearance and saves; pdftk fill_form does the same from an
# FDF of the 5,000 values. Prints both times (best of three) and the ratio
# (ours / pdftk). Run by hand on a release build with the benchmarks:
#   bash scripts/build.sh release && cmake -B build/release -DZURA_BUILD_BENCH=ON
#   ninja -C build/release forms_fill_bench && bash bench/forms_bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bench=${FORMS_BENCH:-build/release/bin/forms_fill_bench}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work/form.pdf" "$work/values.fdf" <<'PY'
import sys
import pikepdf
from pikepdf import Array, Dictionary, Name, String

pdf = pikepdf.new()
font = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica,
                                    Encoding=Name.WinAnsiEncoding))
fields = Array()
names = []
for p in range(50):
    pdf.add_blank_page(page_size=(612, 792))
    page = pdf.pages[p].obj
    annots = Array()
    for i in range(100):
        x, y = 20 + (i % 4) * 145, 20 + (i // 4) * 30
        name = f"f{p}_{i}"
        names.append(name)
        widget = pdf.make_indirect(Dictionary(
            Type=Name.Annot, Subtype=Name.Widget, FT=Name.Tx, T=String(name), Rect=[x, y, x + 140, y + 24],
            F=4, P=page, DA=String("/Helv 0 Tf 0 g"), MK=Dictionary(BC=[0, 0, 0])))
        annots.append(widget)
        fields.append(widget)
    page.Annots = annots
pdf.Root.AcroForm = Dictionary(Fields=fields, DR=Dictionary(Font=Dictionary(Helv=font)),
                               DA=String("/Helv 0 Tf 0 g"))
pdf.save(sys.argv[1])
with open(sys.argv[2], "w", encoding="latin-1") as fdf:
    fdf.write("%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [\n")
    for n, name in enumerate(names):
        fdf.write(f"<< /T ({name}) /V (Value {n}) >>\n")
    fdf.write("] >> >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n")
PY

best() {
  local best=""
  for _ in 1 2 3; do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    local ms=$(( (end - start) / 1000000 ))
    if [[ -z "$best" || $ms -lt $best ]]; then best=$ms; fi
  done
  echo "$best"
}

ours=$(best "$bench" "$work/form.pdf" "$work/ours.pdf")
theirs=$(best pdftk "$work/form.pdf" fill_form "$work/values.fdf" output "$work/pdftk.pdf")
"$bench" "$work/form.pdf" "$work/ours.pdf"
echo "fill 5000 text fields: ours ${ours} ms, pdftk ${theirs} ms, ratio $(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')"
