#!/usr/bin/env bash
# Times making 10,000 annotations of twelve kinds (Square, Circle, Ink, Line,
# Polygon, PolyLine, Highlight, Underline, StrikeOut, Squiggly, Redact,
# Stamp), each with its generated appearance, and saving the file:
# - MuPDF: one `mutool run` script that makes them on the 100 pages of a
#   generated file (100 a page, the kinds in turn) and saves;
# - ours: one `pdfprobe addannot --repeat N` run a kind, each adding its
#   share of the 10,000 to its own page of the same file and saving.
# Prints the seconds and peak resident memory of each side (best of three)
# and the ratio ours / MuPDF. Run by hand on a release build:
#   bash scripts/build.sh release pdfprobe && bash bench/annots_appearance_bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
probe=${PDFPROBE:-build/release/bin/pdfprobe}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
total=${ANNOTS_TOTAL:-10000}
kinds=(Square Circle Ink Line Polygon PolyLine Highlight Underline StrikeOut Squiggly Redact Stamp)

/usr/bin/python3 - "$work/base.pdf" <<'PY'
import sys
import pikepdf

pdf = pikepdf.new()
font = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1,
                                            BaseFont=pikepdf.Name.Helvetica))
for p in range(100):
    pdf.add_blank_page(page_size=(612, 792))
    page = pdf.pages[p].obj
    page.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font))
    page.Contents = pdf.make_stream(f"BT /F1 12 Tf 72 760 Td (Page {p + 1}) Tj ET".encode())
pdf.save(sys.argv[1])
PY

# MuPDF's coordinates have their origin at the top left of the page. Each
# page's appearances are made by one page.update() once its annotations are
# set: updating after each annotation walks the page's list every time and
# makes MuPDF's side some thirty times slower.
cat > "$work/make.js" <<'JS'
var doc = new PDFDocument(scriptArgs[0]);
var total = parseInt(scriptArgs[2]);
var kinds = ["Square", "Circle", "Ink", "Line", "Polygon", "PolyLine", "Highlight", "Underline", "StrikeOut",
             "Squiggly", "Redact", "Stamp"];
var perPage = total / 100;
var page = null;
for (var n = 0; n < total; ++n) {
    var i = n % perPage, kind = kinds[n % kinds.length];
    if (i == 0) {
        if (page)
            page.update();
        page = doc.loadPage(n / perPage);
    }
    var x = 10 + (i % 10) * 60, y = 10 + Math.floor(i / 10) * 75, w = 50, h = 40;
    var a = page.createAnnotation(kind);
    switch (kind) {
    case "Ink": a.setInkList([[[x, y + h], [x + w / 2, y], [x + w, y + h]]]); break;
    case "Line": a.setLine([x, y + h / 2], [x + w, y + h / 2]); break;
    case "Polygon": case "PolyLine": a.setVertices([[x, y + h], [x + w, y + h], [x + w / 2, y]]); break;
    case "Highlight": case "Underline": case "StrikeOut": case "Squiggly":
        a.setQuadPoints([[x, y, x + w, y, x, y + h, x + w, y + h]]); break;
    default: a.setRect([x, y, x + w, y + h]);
    }
    if (kind == "Stamp")
        a.setIcon("Approved");
    a.setColor([1, 0, 0]);
}
page.update();
doc.save(scriptArgs[1]);
JS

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

# Our side: one run a kind, its share of the total on its own page, in
# cells of 50 x 40 as in MuPDF's script; the runs written to a script first
# so that only they are timed.
k=0
for kind in "${kinds[@]}"; do
  n=$(( total / ${#kinds[@]} + (k < total % ${#kinds[@]} ? 1 : 0) ))
  case "$kind" in
    Ink|Polygon|PolyLine) extra="--points 0 0 50 0 25 40" ;;
    Line) extra="--points 0 20 50 20" ;;
    Stamp) extra="--text APPROVED --author Bench" ;;
    *) extra="" ;;
  esac
  echo "'$probe' addannot '$work/base.pdf' '$work/ours-$kind.pdf' --page $((k + 1)) --type $kind" \
       "--rect 0 0 50 40 --color 255 0 0 $extra --repeat $n"
  k=$((k + 1))
done > "$work/ours.sh"

read -r mt mm < <(measure mutool run "$work/make.js" "$work/base.pdf" "$work/mupdf.pdf" "$total")
read -r ot om < <(measure bash -e "$work/ours.sh")

# Annotations with a normal appearance, popups aside.
count() {
  /usr/bin/python3 -c "
import pikepdf, sys
n = 0
for path in sys.argv[1:]:
    with pikepdf.open(path) as pdf:
        n += sum(1 for p in pdf.pages for a in p.obj.get('/Annots', [])
                 if a.get('/Subtype') != '/Popup' and '/N' in a.get('/AP', {}))
print(n)
" "$@"
}
mupdf_count=$(count "$work/mupdf.pdf")
ours_count=$(count "$work"/ours-*.pdf)
printf 'annotations made: MuPDF %s, ours %s (%s runs)\n' "$mupdf_count" "$ours_count" "${#kinds[@]}"
printf '%-34s %8s %8s\n' side seconds peak_MB
printf '%-34s %8s %8.1f\n' "mutool run (one process)" "$mt" "$(awk "BEGIN{print $mm/1024}")"
printf '%-34s %8s %8.1f\n' "pdfprobe addannot --repeat (all)" "$ot" "$(awk "BEGIN{print $om/1024}")"
printf 'ratio ours / MuPDF: %s\n' "$(awk "BEGIN{printf \"%.2f\", ($mt > 0 ? $ot / $mt : 0)}")"
# Where our time goes: each kind's run once, and a run that adds a single
# square (loading and saving the file alone).
printf 'ours by kind (one run each, seconds):'
k=0
while read -r line; do
  /usr/bin/time -f "%e" -o "$work/time" bash -c "$line" > /dev/null
  printf ' %s %s' "${kinds[$k]}" "$(cat "$work/time")"
  k=$((k + 1))
done < "$work/ours.sh"
/usr/bin/time -f "%e" -o "$work/time" "$probe" addannot "$work/base.pdf" "$work/one.pdf" --page 1 --type Square \
  --rect 0 0 50 40 > /dev/null
printf '\nours adding one square: %s s\n' "$(cat "$work/time")"
