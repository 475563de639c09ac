#!/usr/bin/env bash
# Times the renderer (docprobe render) against mutool draw, and optionally
# pdftocairo (the same 2-D library), on the benchmark's pages, and prints for
# each its time and peak memory as ratios to mutool's beside its targets.
#
#   bench/render-bench.sh DOCPROBE [--rounds N] [--dpi N] [--poppler] [PAGES...]
#
# DOCPROBE is best a release build's (build/release/bin/docprobe). PAGES are
# names of the pages below (all of them by default) or FILE.pdf[:N] for the
# first N pages (default 100) of any file. Each round runs every program
# once, in turn, so that the machine's drift touches all alike; the figures
# are the medians of the rounds (3 by default): wall-clock seconds and peak
# resident memory, both from /usr/bin/time.
#
# The pages, made at run time or taken from Debian's packages (the made ones
# and the packages are kept in ~/.cache/zura-bench, or $ZURA_BENCH_CACHE):
#   oneline     a one-line page: start-up          time <= 2.0x mutool's
#   jpeg        a 7,000 x 5,000 JPEG at page size    time <= 1.2x
#   jpx         a 4,000 x 3,000 JPEG 2000 at page size
#   paths       100,000 small filled and stroked paths (3 MB of content)
#   shadings    2,000 shading patterns on one page
#   fullrefman  pages 1-50 of R's reference manual (r-doc-pdf): text pages,
#               time <= 0.8x
#   pgfmanual   pages 1-50 of the PGF/TikZ manual (texlive-pictures-doc,
#               downloaded and unpacked into the cache, not installed: the
#               package would change the list of real files the tests take)
# and peak memory at most 1.5x mutool's on each. A target not met is
# printed as such; the exit status is 0 whatever the figures.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -lt 1 ]; then
  sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
  exit 2
fi
docprobe=$1
shift
rounds=3 dpi=150 poppler=0
pages=()
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --dpi) dpi=$2; shift 2 ;;
    --poppler) poppler=1; shift ;;
    *) pages+=("$1"); shift ;;
  esac
done
[ ${#pages[@]} -gt 0 ] || pages=(oneline jpeg jpx paths shadings fullrefman pgfmanual)
[ -x "$docprobe" ] || { echo "not a program: $docprobe" >&2; exit 2; }
for tool in mutool /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "needs $tool (mupdf-tools, time)" >&2; exit 2; }
done
cache=${ZURA_BENCH_CACHE:-$HOME/.cache/zura-bench}
mkdir -p "$cache"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A file of a Debian package, unpacked into the cache from the package
# downloaded there (never installed).
package_file() {
  local package=$1 member=$2 target=$3
  [ -s "$target" ] && return 0
  local deb
  deb=$(ls "$cache"/"${package}"_*.deb 2>/dev/null | head -n 1 || true)
  if [ -z "$deb" ]; then
    (cd "$cache" && apt-get download "$package" >/dev/null 2>&1) || return 1
    deb=$(ls "$cache"/"${package}"_*.deb 2>/dev/null | head -n 1 || true)
    [ -n "$deb" ] || return 1
  fi
  local unpacked="$cache/unpacked-$package"
  mkdir -p "$unpacked"
  dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$unpacked" "./$member" 2>/dev/null || return 1
  ln -sf "$unpacked/$member" "$target"
  [ -s "$target" ]
}

# Sets file, count and the two targets (time, memory) of a page name.
resolve() {
  local name=$1
  time_target=1.2 memory_target=1.5 count=1
  case "$name" in
    oneline|jpeg|jpx|paths|shadings)
      file=$(/usr/bin/python3 "$here/make_render_fixtures.py" "$cache/render" "$name")
      if [ "$name" = oneline ]; then time_target=2.0; fi
      ;;
    fullrefman)
      file=/usr/share/R/doc/manual/fullrefman.pdf
      if [ ! -s "$file" ]; then
        file=$cache/fullrefman.pdf
        package_file r-doc-pdf usr/share/R/doc/manual/fullrefman.pdf "$file" || return 1
      fi
      count=50 time_target=0.8
      ;;
    pgfmanual)
      file=$cache/pgfmanual.pdf
      package_file texlive-pictures-doc usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf "$file" || return 1
      count=50
      ;;
    *.pdf|*.pdf:*)
      file=${name%%:*}
      count=100
      [ "$file" = "$name" ] || count=${name#*:}
      time_target="" memory_target=""
      [ -s "$file" ] || return 1
      ;;
    *) echo "unknown page: $name" >&2; return 1 ;;
  esac
  return 0
}

# Runs a command once; appends "seconds kilobytes" to a file.
measure() {
  local into=$1
  shift
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>&1 || true
  tail -n 1 "$work/time" >>"$into"
}

# The median of one column (1 seconds, 2 kilobytes) of a file.
median() {
  awk -v c="$2" '{ print $c }' "$1" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# "0.86x (<= 2.0 met)": a ratio and its target.
judged() {
  awk -v o="$1" -v m="$2" -v t="$3" 'BEGIN {
    r = m > 0 ? o / m : 0
    if (t == "") printf "%5.2fx           ", r
    else printf "%5.2fx (<= %s %s)", r, t, (r <= t ? "met" : "NOT met")
  }'
}

met=0 missed=0
printf '%-11s %5s | %-8s %-8s %-25s | %-8s %-8s %-25s%s\n' page pages "ours s" "mutool s" "time / mutool" \
  "ours MiB" "mutool MiB" "memory / mutool" "$([ $poppler = 1 ] && echo ' | pdftocairo s')"
for name in "${pages[@]}"; do
  if ! resolve "$name"; then
    echo "$name: not available (the fixture could not be made or the package could not be downloaded)"
    continue
  fi
  range="1-$count"
  rm -f "$work"/ours.txt "$work"/mupdf.txt "$work"/poppler.txt
  for ((round = 0; round < rounds; round++)); do
    rm -rf "$work/out" && mkdir -p "$work/out"
    measure "$work/ours.txt" "$docprobe" render "$file" "$range" --dpi "$dpi" --out "$work/out"
    rm -rf "$work/out" && mkdir -p "$work/out"
    measure "$work/mupdf.txt" mutool draw -q -r "$dpi" -o "$work/out/p-%d.png" "$file" "$range"
    if [ $poppler = 1 ]; then
      rm -rf "$work/out" && mkdir -p "$work/out"
      measure "$work/poppler.txt" pdftocairo -png -r "$dpi" -f 1 -l "$count" "$file" "$work/out/p"
    fi
  done
  ours_s=$(median "$work/ours.txt" 1) mupdf_s=$(median "$work/mupdf.txt" 1)
  ours_k=$(median "$work/ours.txt" 2) mupdf_k=$(median "$work/mupdf.txt" 2)
  time_judged=$(judged "$ours_s" "$mupdf_s" "$time_target")
  memory_judged=$(judged "$ours_k" "$mupdf_k" "$memory_target")
  extra=""
  [ $poppler = 1 ] && extra=" | $(median "$work/poppler.txt" 1)"
  printf '%-11s %5s | %-8s %-8s %-25s | %-8.1f %-10.1f %-25s%s\n' "${name##*/}" "$count" "$ours_s" "$mupdf_s" \
    "$time_judged" "$(awk -v k="$ours_k" 'BEGIN { print k / 1024 }')" \
    "$(awk -v k="$mupdf_k" 'BEGIN { print k / 1024 }')" "$memory_judged" "$extra"
  for judgement in "$time_judged" "$memory_judged"; do
    case "$judgement" in
      *"NOT met"*) missed=$((missed + 1)) ;;
      *met*) met=$((met + 1)) ;;
    esac
  done
done
echo "at $dpi dpi, medians of $rounds rounds; targets met: $met, not met: $missed"
