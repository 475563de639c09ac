#!/usr/bin/env bash
# Times reading a page's annotations: `pdfprobe annots IN` (every page's
# /Annots read into the annotation model and listed) followed by an
# unchanged save `pdfprobe save IN OUT`, against `qpdf IN OUT`, on a
# generated file of 10,000 annotations over 100 pages (notes with popups,
# replies, links, squares and an unknown subtype, made with pikepdf), and
# prints the ratio (ours / qpdf) and the peak resident memory of each.
# Run by hand on a release build:
#   bash scripts/build.sh release pdfprobe && bash bench/annots_bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
probe=${PDFPROBE:-build/release/bin/pdfprobe}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work/annots.pdf" <<'PY'
import sys
import pikepdf

pdf = pikepdf.new()
pages, per_page = 100, 100
for p in range(pages):
    pdf.add_blank_page(page_size=(612, 792))
    page = pdf.pages[p].obj
    annots = []
    last_note = None
    i = 0
    while i < per_page:
        x, y = 20 + (i % 10) * 55, 20 + (i // 10) * 70
        kind = i % 5
        rect = [x, y, x + 20, y + 20]
        if kind in (0, 1) and i + 1 < per_page:
            note = pdf.make_indirect(pikepdf.Dictionary(
                Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Text, Rect=rect, F=4,
                Contents=pikepdf.String(f"note {p}.{i}"), T=pikepdf.String("Bench"),
                M=pikepdf.String("D:20240101120000Z"), C=[1, 1, 0]))
            if kind == 1 and last_note is not None:
                note.IRT = last_note
                note.RT = pikepdf.Name.R
            popup = pdf.make_indirect(pikepdf.Dictionary(
                Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Popup, Rect=[x + 20, y, x + 120, y + 60],
                F=28, Parent=note))
            note.Popup = popup
            annots += [popup, note]
            last_note = note
            i += 2
            continue
        subtype = [pikepdf.Name.Link, pikepdf.Name.Square, pikepdf.Name.FooBar][kind - 2]
        annots.append(pdf.make_indirect(pikepdf.Dictionary(
            Type=pikepdf.Name.Annot, Subtype=subtype, Rect=rect, F=4, Border=[0, 0, 1])))
        i += 1
    page.Annots = pdf.make_indirect(pikepdf.Array(annots))
pdf.save(sys.argv[1])
PY

# Seconds and peak RSS (KiB) of a command, best of three runs.
measure() {
  local best_t="" best_m=""
  for _ in 1 2 3; do
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" > /dev/null
    read -r t m < "$work/time"
    if [ -z "$best_t" ] || awk "BEGIN{exit !($t < $best_t)}"; then best_t=$t; best_m=$m; fi
  done
  echo "$best_t $best_m"
}

in="$work/annots.pdf"
count=$("$probe" annots "$in" | wc -l)
read -r at am < <(measure "$probe" annots "$in")
read -r st sm < <(measure "$probe" save "$in" "$work/out_ours.pdf")
read -r qt qm < <(measure qpdf "$in" "$work/out_qpdf.pdf")
ours=$(awk "BEGIN{printf \"%.2f\", $at + $st}")
printf 'annotations listed: %s\n' "$count"
printf '%-22s %8s %8s\n' step seconds peak_MB
printf '%-22s %8s %8.1f\n' "pdfprobe annots" "$at" "$(awk "BEGIN{print $am/1024}")"
printf '%-22s %8s %8.1f\n' "pdfprobe save" "$st" "$(awk "BEGIN{print $sm/1024}")"
printf '%-22s %8s %8.1f\n' "qpdf in out" "$qt" "$(awk "BEGIN{print $qm/1024}")"
printf 'ratio (annots + save) / qpdf: %s\n' "$(awk "BEGIN{printf \"%.2f\", ($qt > 0 ? $ours / $qt : 0)}")"
