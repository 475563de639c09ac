#!/usr/bin/env bash
# The Word converter saving through Word, a private headless LibreOffice
# here, with docprobe convert-word --word: R-intro pages 1-10 to ".doc" and
# pages 1-2 to ".docx", judged by file(1), python-docx, LibreOffice's PDF
# export and pdftotext (word_text_oracle.py); no working file and no office
# of the conversion left; no soffice on PATH gives the direct DOCX; a wrong
# password gives 0x70002 and starts nothing; LibreOffice draws no outline
# or fill of the text boxes; show-result --word starts the
# desktop's opener with an argument vector.
#   word-office-checks.sh DOCPROBE
set -euo pipefail
# -s: the path itself, not the program a link leads to (zura takes its
# table verbs when started by the old driver's name)
docprobe=$(realpath -s "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
source=/usr/share/R/doc/manual/R-intro.pdf
[ -f "$source" ] || { echo "no R-intro.pdf here: skipped"; exit 0; }
command -v soffice >/dev/null && /usr/bin/python3 -c "import uno" 2>/dev/null \
  || { echo "no LibreOffice with python3-uno here: skipped"; exit 0; }
# The office of a conversion keeps its private folder in TMPDIR; a process
# that names a folder there is one of the conversion's.
left_running() { pgrep -f "$1" >/dev/null; }
nothing_left() {
  [ -z "$(ls -A "$1")" ] || fail "$2: working files left: $(ls "$1")"
  if left_running "$1"; then fail "$2: an office of the conversion is still running"; fi
}
# convert TEMP IN OUT [options]: docprobe's output kept in $work/log, its
# working folder and TMPDIR (where the office keeps its own) TEMP.
convert() {
  local temp=$1
  shift
  TMPDIR="$temp" "$docprobe" convert-word "$@" --temp "$temp" > "$work/log" 2>&1 || true
}
result() { grep '^result' "$work/log" | cut -d' ' -f2; }
docx_text() { /usr/bin/python3 -c "import docx,sys; print('\n'.join(p.text for p in docx.Document(sys.argv[1]).paragraphs))" "$1"; }

mkdir -p "$work/t1" "$work/t2" "$work/t3" "$work/t4" "$work/empty" "$work/bin"
convert "$work/t1" "$source" "$work/out.doc" --pages 1-10 --word
[ "$(result)" = 0x0 ] || fail "to .doc: $(cat "$work/log")"
grep -q "Composite Document File V2 Document" <<< "$(file "$work/out.doc")" || fail "to .doc: $(file "$work/out.doc")"
nothing_left "$work/t1" "to .doc"
soffice --headless "-env:UserInstallation=file://$work/profile" --convert-to pdf --outdir "$work/pdf" "$work/out.doc" \
  >/dev/null 2>&1 || fail "LibreOffice cannot read out.doc"
pdftotext -f 1 -l 10 "$source" "$work/source.txt"
pdftotext "$work/pdf/out.pdf" "$work/out.txt"
/usr/bin/python3 "$here/word_text_oracle.py" "$work/source.txt" "$work/out.txt" --min-f1 0.9 || fail "to .doc: text"

convert "$work/t2" "$source" "$work/out.docx" --pages 1-2 --word
[ "$(result)" = 0x0 ] || fail "to .docx: $(cat "$work/log")"
grep -q "Microsoft Word 2007+" <<< "$(file "$work/out.docx")" || fail "to .docx: $(file "$work/out.docx")"
docx_text "$work/out.docx" > "$work/word.txt" || fail "python-docx cannot open out.docx"
nothing_left "$work/t2" "to .docx"

# Tables and pictures come through the office: the user guide's tables
# pages (its tables stand in the flow; two pictures) as the direct DOCX
# has them.
guide=/usr/share/doc/python-reportlab-doc/reportlab-userguide.pdf
if [ -f "$guide" ]; then
  mkdir -p "$work/t5"
  convert "$work/t5" "$guide" "$work/guide-direct.docx" --pages 86-89
  [ "$(result)" = 0x0 ] || fail "the guide's pages, direct: $(cat "$work/log")"
  convert "$work/t5" "$guide" "$work/guide-word.docx" --pages 86-89 --word
  [ "$(result)" = 0x0 ] || fail "the guide's pages through the office: $(cat "$work/log")"
  /usr/bin/python3 - "$work/guide-direct.docx" "$work/guide-word.docx" <<'PY' || fail "tables or pictures lost through the office"
import re, sys, zipfile
import docx
def counts(path):
    body = zipfile.ZipFile(path).read("word/document.xml")
    body = body.decode("utf-16") if body[:2] in (b"\xff\xfe", b"\xfe\xff") else body.decode("utf-8")
    pictures = len(re.findall(r"<a:blip |<v:imagedata ", body))
    return len(docx.Document(path).tables), pictures
direct, word = counts(sys.argv[1]), counts(sys.argv[2])
print("direct: %d tables, %d pictures; through the office: %d tables, %d pictures" % (direct + word))
assert direct[0] >= 11 and direct[1] >= 2, direct
assert word[0] >= direct[0] and word[1] >= direct[1], word
PY
fi

# No soffice on PATH: the driver writes the DOCX itself, as in direct mode.
PATH="$work/empty" convert "$work/t3" "$source" "$work/none.docx" --pages 1-2 --word
without=$(result)
convert "$work/t3" "$source" "$work/direct.docx" --pages 1-2
[ "$without" = 0x0 ] && [ "$(result)" = 0x0 ] || fail "without soffice: $without, direct: $(result)"
[ "$(docx_text "$work/none.docx")" = "$(docx_text "$work/direct.docx")" ] || fail "without soffice: text differs"
# The text boxes (page 3 has several) are neither outlined nor filled:
# LibreOffice's rendering of the document strokes as many paths as the page
# itself does.
convert "$work/t3" "$source" "$work/boxes.docx" --pages 3-3
[ "$(result)" = 0x0 ] || fail "page 3: $(cat "$work/log")"
soffice --headless "-env:UserInstallation=file://$work/profile" --convert-to pdf --outdir "$work/pdf" \
  "$work/boxes.docx" >/dev/null 2>&1 || fail "LibreOffice cannot read boxes.docx"
strokes() { mutool trace "$@" 2>/dev/null | grep -c '<stroke_path' || true; }
[ "$(strokes "$work/pdf/boxes.pdf")" = "$(strokes "$source" 3)" ] \
  || fail "boxes.docx: $(strokes "$work/pdf/boxes.pdf") strokes in LibreOffice, $(strokes "$source" 3) on the page"

# A wrong password: no document, nothing written, no office started.
qpdf --encrypt user owner 256 -- "$source" "$work/locked.pdf"
convert "$work/t4" "$work/locked.pdf" "$work/w.doc" --password wrong --word
[ "$(result)" = 0x70002 ] || fail "wrong password: $(cat "$work/log")"
[ ! -e "$work/w.doc" ] || fail "wrong password: a file at the output"
nothing_left "$work/t4" "wrong password"

# show-result: the opener gets the path as one argument, also for a path
# that does not exist and one the shell would split.
cat > "$work/bin/xdg-open" <<SH
#!/bin/sh
printf '%s\n' "\$(basename "\$0")" "\$@" > "$work/argv.part"
mv "$work/argv.part" "$work/argv"
SH
chmod +x "$work/bin/xdg-open"
for target in "$work/out.docx" "/no/such/file.doc" "$work/a b; touch pwned.doc"; do
  rm -f "$work/argv"
  out=$(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" "$docprobe" show-result "$target" --word)
  [ "$out" = "result 0" ] || fail "show-result $target: $out"
  for _ in $(seq 100); do [ -e "$work/argv" ] && break; sleep 0.05; done
  [ "$(cat "$work/argv")" = "$(printf 'xdg-open\n%s' "$target")" ] || fail "show-result $target: $(cat "$work/argv")"
done
[ ! -e "$work/pwned.doc" ] || fail "show-result went through a shell"
echo "word office checks passed"
