#!/usr/bin/env bash
# Select-all and copy on the headless view next to pdftotext -raw, and its
# peak memory next to docprobe's words of the same pages.
#   bench/selectall-bench.sh [BUILD_DIR] [PDF] [LAST_PAGE]
# Defaults: build/release, fullrefman.pdf of r-doc-pdf, pages 1-100.
# Limits: time at most 2.0 x pdftotext's, peak RSS at most 1.5 x docprobe's.
set -euo pipefail
build=$(realpath "${1:-build/release}")
pdf=${2:-/usr/share/R/doc/manual/fullrefman.pdf}
last=${3:-100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
qpdf --empty --pages "$pdf" "1-$last" -- "$work/part.pdf"
printf 'selectall\ntool TextCopy\ncommand 0\nclipboard\n' > "$work/script"
measure() { # measure NAME COMMAND...: prints "seconds kilobytes"
  local name=$1; shift
  /usr/bin/time -f "%e %M" -o "$work/$name.time" "$@" > "$work/$name.out" 2> /dev/null
  cat "$work/$name.time"
}
read -r ours_s ours_kb < <(measure ours "$build/bin/viewprobe" "$work/part.pdf" < "$work/script")
read -r text_s _ < <(measure text pdftotext -raw "$work/part.pdf" -)
read -r _ words_kb < <(measure words "$build/bin/docprobe" words "$work/part.pdf" all)
grep -q '^clipboard text ' "$work/ours.out" || { echo "FAIL: nothing was copied"; exit 1; }
/usr/bin/python3 - "$ours_s" "$text_s" "$ours_kb" "$words_kb" <<'PY'
import sys
ours_s, text_s, ours_kb, words_kb = map(float, sys.argv[1:])
time_ratio = ours_s / max(text_s, 0.01)
rss_ratio = ours_kb / max(words_kb, 1)
print(f"select-all and copy {ours_s:.2f} s, pdftotext -raw {text_s:.2f} s: {time_ratio:.2f}x (limit 2.0)")
print(f"peak RSS {ours_kb / 1024:.1f} MB, docprobe words {words_kb / 1024:.1f} MB: {rss_ratio:.2f}x (limit 1.5)")
sys.exit(0 if time_ratio <= 2.0 and rss_ratio <= 1.5 else 1)
PY
