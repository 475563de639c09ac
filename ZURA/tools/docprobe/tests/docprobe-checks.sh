#!/usr/bin/env bash
# docprobe against outside tools: its table sizes, a save with AES-256 read
# by qpdf, its exit codes.  docprobe-checks.sh DOCPROBE PDFPROBE
set -uo pipefail
docprobe=$1; pdfprobe=$2
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$2"; then echo "FAILED: $1" >&2; fail=1; fi; }

tables=$("$docprobe" tables)
check "tables sizes" '[ "$(cut -d" " -f1,2 <<<"$tables")" = "DocgraphHFT 317
PDEReadHFT 267
PDEWriteHFT 176
AcroFormHFT 162" ]'

# Two blank pages of different sizes, the second turned.
/usr/bin/python3 - "$work/in.pdf" <<'PY'
import sys, pikepdf
pdf = pikepdf.new()
for n in (1, 2):
    pdf.add_blank_page(page_size=(300 + n, 400))
pdf.pages[1].Rotate = 90
pdf.save(sys.argv[1])
PY
check "pages as pdfprobe" '[ "$("$docprobe" pages "$work/in.pdf")" = "$("$pdfprobe" pages "$work/in.pdf")" ]'
check "secured save" '"$docprobe" save "$work/in.pdf" "$work/secured.pdf" --security 4 user owner'
check "revision 6" 'qpdf --password=user --show-encryption "$work/secured.pdf" | grep "R = 6" >/dev/null'
check "password opens" '"$docprobe" pages "$work/secured.pdf" --password user | sed -n 1p | grep -x "pages 2" >/dev/null'
"$docprobe" pages "$work/secured.pdf" >/dev/null 2>&1; status=$?
check "no password: exit 1" '[ $status -eq 1 ]'
"$docprobe" pages "$work/secured.pdf" --password wrong >/dev/null 2>&1; status=$?
check "wrong password: exit 1" '[ $status -eq 1 ]'
"$docprobe" pages >/dev/null 2>&1; status=$?
check "usage: exit 2" '[ $status -eq 2 ]'
check "incremental info" '"$docprobe" save "$work/in.pdf" "$work/titled.pdf" --incremental --set-info "Title=Straße" && "$docprobe" info "$work/titled.pdf" | grep "^Title=Straße$" >/dev/null'
exit $fail
