# Sourced by the bench scripts that time a command against real tools.

# measure RUNS COMMAND...: the best wall time in seconds and the smallest
# peak resident memory in KiB over RUNS runs, standard output discarded.
measure() {
  local runs=$1; shift
  local best_t="" best_m="" t m report
  report=$(mktemp)
  for ((run = 0; run < runs; run++)); do
    /usr/bin/time -f "%e %M" -o "$report" "$@" > /dev/null
    read -r t m < "$report"
    if [ -z "$best_t" ] || awk "BEGIN{exit !($t < $best_t)}"; then best_t=$t; fi
    if [ -z "$best_m" ] || [ "$m" -lt "$best_m" ]; then best_m=$m; fi
  done
  rm -f "$report"
  echo "$best_t $best_m"
}

# ratio A B: A / B with two decimals (0 when B is 0).
ratio() { awk "BEGIN{printf \"%.2f\", ($2 > 0 ? $1 / $2 : 0)}"; }

# mib KIB: KiB as MiB with one decimal.
mib() { awk "BEGIN{printf \"%.1f\", $1 / 1024}"; }
