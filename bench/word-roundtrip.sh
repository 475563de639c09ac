#!/usr/bin/env bash
# Converts a PDF to Word with the suite, lays the DOCX out with LibreOffice
# and judges the result against the source (bench/word_layout_judge.py).
#   bench/word-roundtrip.sh SOURCE.pdf OUTDIR [--pages A-B]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
src=$1; out=$2; shift 2
mkdir -p "$out"
name=$(basename "$src" .pdf)
"$root/build/release/bin/docprobe" convert-word "$src" "$out/$name.docx" "$@" >/dev/null
profile=$(mktemp -d)
soffice -env:UserInstallation=file://"$profile" --headless --convert-to pdf --outdir "$out" "$out/$name.docx" >/dev/null 2>&1
rm -rf "$profile"
range=()
if [ "${1:-}" = "--pages" ]; then range=(--first "${2%-*}" --last "${2#*-}"); fi
/usr/bin/python3 "$here/word_layout_judge.py" "$src" "$out/$name.pdf" "${range[@]}"
