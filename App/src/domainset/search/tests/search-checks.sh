#!/usr/bin/env bash
# The search engine through blprobe search: a five-page fixture made with
# mutool create (one known word per page), with exact events; and word
# counts per page on Debian's R manuals against pdfgrep. The test suite
# compares two words on two manuals; SEARCH_CHECKS_ALL=1 compares five words
# on every R-*.pdf (bench/search-sweep.sh, by hand: minutes under the sanitizers).
#   search-checks.sh BLPROBE [MANUALS-FOLDER]
set -uo pipefail
blprobe=$1
manuals=${2:-/usr/share/R/doc/manual}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
export TMPDIR=$work/tmp XDG_CONFIG_HOME=$work/config
mkdir -p "$TMPDIR"

# Five pages: alpha, bravo, aaaa, delta, echo; and a document whose third
# page has no text and whose fourth shows "Ärger ärgern" (WinAnsi bytes).
page() { printf '%%%%MediaBox 0 0 300 200\n%%%%Font F1 Helvetica\n%s\n' "$2" > "$work/$1.txt"; }
words=(alpha bravo aaaa delta echo)
for i in 0 1 2 3 4; do page "w$i" "BT /F1 12 Tf 20 100 Td (${words[$i]}) Tj ET"; done
mutool create -o "$work/five.pdf" "$work"/w0.txt "$work"/w1.txt "$work"/w2.txt "$work"/w3.txt "$work"/w4.txt \
  || fail "mutool create"
page n0 "BT /F1 12 Tf 20 100 Td (one) Tj ET"
page n1 "BT /F1 12 Tf 20 100 Td (two) Tj ET"
page n2 "BT /F1 12 Tf 20 100 Td (\\304rger \\344rgern) Tj ET"
page n3 ""
mutool create -o "$work/gap.pdf" "$work"/n0.txt "$work"/n1.txt "$work"/n2.txt "$work"/n3.txt || fail "mutool create"
[ "$(pdftotext -f 3 -l 3 "$work/gap.pdf" - | head -1)" = "Ärger ärgern" ] || fail "the fixture's third page"

# Each case: the arguments after FILE, then the expected lines.
check() {
  local file=$1 expected=$2 out
  shift 2
  out=$("$blprobe" search "$work/$file" "$@" 2>"$work/err.txt")
  local status=$?
  [ $status -eq 0 ] || fail "search $*: exit $status ($(cat "$work/err.txt"))"
  [ "$out" = "$(printf "$expected")" ] || fail "search $file $*: got
$out"
}
check five.pdf 'start\npage\t0\npage\t1\nmatch\t2\t0\t2\nmatch\t2\t2\t4\npage\t2\npage\t3\npage\t4\ncomplete' aa
check five.pdf 'start\npage\t2\nmatch\t3\t1\t2\npage\t3\nmatch\t4\t0\t1\npage\t4\npage\t0\npage\t1\ncomplete' \
  e --start 2
check five.pdf '1\t0\n2\t1\n3\t0\n4\t0\n5\t1' o --count --case
check five.pdf '1\t2\n2\t1\n3\t4\n4\t1\n5\t0' A --count
check five.pdf '1\t0\n2\t0\n3\t0\n4\t0\n5\t0' A --count --case
# A last page without text completes without a match; Ä matches ä unless --case.
check gap.pdf 'start\npage\t0\npage\t1\nmatch\t2\t0\t1\nmatch\t2\t6\t7\npage\t2\npage\t3\ncomplete' ä
check gap.pdf 'start\npage\t0\npage\t1\nmatch\t2\t6\t7\npage\t2\npage\t3\ncomplete' ä --case
check gap.pdf 'start\npage\t3\npage\t0\npage\t1\nmatch\t2\t0\t2\nmatch\t2\t6\t8\npage\t2\ncomplete' ÄR --start 3
# A cancel at a candidate ends the pass with "cancelled"; a rebuild then
# searches the pages still queued (4 among them: no rebuild event).
check five.pdf 'start\nmatch\t0\t0\t1\ncancelled\nmatch\t1\t2\t3\npage\t1\nmatch\t2\t0\t1\nmatch\t2\t1\t2\nmatch\t2\t2\t3\nmatch\t2\t3\t4\npage\t2\nmatch\t3\t4\t5\npage\t3\npage\t4\ncomplete' \
  a --cancel-after 1 --research 4
# Cancelled after its page, the pass ends without an event; page 0 is queued
# behind the rest.
check five.pdf 'start\nmatch\t0\t0\t5\npage\t0\nrebuild\t0\t0\npage\t1\npage\t2\npage\t3\npage\t4\nmatch\t0\t0\t5\npage\t0\ncomplete' \
  alpha --cancel-after 1 --research 0
check five.pdf 'start\nmatch\t0\t0\t5\npage\t0\npage\t1\npage\t2\npage\t3\npage\t4\ncomplete\nrebuild\t0\t4\nmatch\t0\t0\t5\npage\t0\npage\t1\npage\t2\npage\t3\npage\t4\ncomplete' \
  alpha --research 4294967295
# Refused parameters: no thread and status 3.
"$blprobe" search "$work/five.pdf" a --start 4294967295 > "$work/out.txt" 2>&1 && fail "start page 4294967295 ran"
grep -q "SearchStart 3" "$work/out.txt" || fail "start page 4294967295: $(cat "$work/out.txt")"
"$blprobe" search "$work/five.pdf" "" > "$work/out.txt" 2>&1 && fail "an empty text ran"
grep -q "SearchStart 3" "$work/out.txt" || fail "empty text: $(cat "$work/out.txt")"

# Word counts per page against pdfgrep on the R manuals.
if [ -d "$manuals" ] && command -v pdfgrep >/dev/null; then
  words=(the function)
  manual_list=("$manuals"/R-intro.pdf "$manuals"/R-data.pdf)
  if [ "${SEARCH_CHECKS_ALL:-0}" = 1 ]; then
    words=(the function data value package)
    manual_list=("$manuals"/R-*.pdf)
  fi
  for word in "${words[@]}"; do
    for manual in "${manual_list[@]}"; do
      [ -f "$manual" ] || continue
      name=$(basename "$manual" .pdf)
      "$blprobe" search "$manual" "$word" --count > "$work/ours-$word-$name.txt" || fail "count $word in $name"
      pdfgrep -p -i -F "$word" "$manual" > "$work/theirs-$word-$name.txt"
    done
  done
  /usr/bin/python3 - "$work" <<'PY' || fail "the counts differ from pdfgrep's"
import glob, os, sys
work = sys.argv[1]
pages = equal = 0
ok = True
totals = {}
for ours_file in sorted(glob.glob(os.path.join(work, "ours-*.txt"))):
    key = os.path.basename(ours_file)[5:]
    word = key.split("-")[0]
    ours = {}
    for line in open(ours_file):
        page, count = line.split("\t")
        if int(count):
            ours[int(page)] = int(count)
    theirs = {}
    for line in open(os.path.join(work, "theirs-" + key)):
        page, count = line.strip().split(":")
        theirs[int(page)] = int(count)
    for page in set(ours) | set(theirs):
        pages += 1
        equal += ours.get(page, 0) == theirs.get(page, 0)
    total = totals.setdefault(word, [0, 0])
    total[0] += sum(ours.values())
    total[1] += sum(theirs.values())
share = equal / pages if pages else 0
print(f"pages equal: {equal} of {pages} ({share:.2%})")
if share < 0.98:
    ok = False
for word, (ours, theirs) in sorted(totals.items()):
    print(f"{word}: {ours} against pdfgrep's {theirs}")
    if theirs == 0 or abs(ours - theirs) > 0.01 * theirs:
        ok = False
sys.exit(0 if ok else 1)
PY
else
  echo "search checks: no R manuals or no pdfgrep; the comparison is skipped"
fi

if [ "$failures" -eq 0 ]; then
  echo "search checks: all passed"
fi
[ "$failures" -eq 0 ]
