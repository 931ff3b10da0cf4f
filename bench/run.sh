#!/usr/bin/env bash
# Builds what the benchmarks need into build-bench/ and runs the three of them (and one reference
# figure), each on an Xvfb display of its own, then prints a table. It only reports: a missed
# target is no failure.
# Settings: BENCH_BUILD (build folder), BENCH_START_RUNS (10), BENCH_CPU_RUNS (3),
# BENCH_RSS_RUNS (3), BENCH_CPU_SPAN (20 seconds).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build-bench}
start_runs=${BENCH_START_RUNS:-10}
cpu_runs=${BENCH_CPU_RUNS:-3}
rss_runs=${BENCH_RSS_RUNS:-3}
cpu_span=${BENCH_CPU_SPAN:-20}

"$root/scripts/deps.sh" --tests
# Mousepad is the start-time yardstick; only the benchmarks want it.
if [[ "$(dpkg-query -W -f='${Status}' mousepad 2>/dev/null || true)" != "install ok installed" ]]; then
  echo "Installing: mousepad"
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q >/dev/null
  "${sudo[@]}" apt-get install -y -q --no-install-recommends mousepad >/dev/null
fi

[[ -f "$build/CMakeCache.txt" ]] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if ! cmake --build "$build" -j "$(nproc)" --target corvalen bench_measure bench_bare_ticker bench_bare_webviews \
  -- --no-print-directory >"$build/bench-build.log" 2>&1; then
  tail -n 40 "$build/bench-build.log"
  exit 1
fi

measure=$build/bench/bench_measure
program=$build/bin/corvalen
display=$root/tests/gui/own-display.sh
results=$build/bench-results
mkdir -p "$results"
rm -f "$results"/*.txt "$results"/*.log

# run NAME MODE MEASURE-ARGS...: one measurement on a display of its own, shown and kept.
run() {
  local name=$1 mode=$2
  shift 2
  echo "== $name"
  "$display" "$measure" "$mode" --log "$results/$name.log" "$@" | tee "$results/$name.txt" || true
}
result() { awk -v key="$2" '$1 == "RESULT" && $2 == key { print $3 }' "$results/$1.txt" 2>/dev/null | tail -n 1 || true; }

run start-corvalen start --runs "$start_runs" --title Corvalen -- "$program"
run start-mousepad start --runs "$start_runs" --title-contains Mousepad -- mousepad
run cpu-corvalen cpu --runs "$cpu_runs" --wait 3 --span "$cpu_span" --title Corvalen -- "$program"
run cpu-bare-ticker cpu --runs "$cpu_runs" --wait 3 --span "$cpu_span" --title "Bare ticker" -- "$build/bench/bench_bare_ticker"
# For reference only: what two idle WebKit views cost with no ticker at all (composited without
# the GPU, as the program's panes are).
run cpu-bare-webviews cpu --runs "$cpu_runs" --wait 3 --span "$cpu_span" --title "Bare web views" -- \
  "$build/bench/bench_bare_webviews" --no-gpu
run rss-corvalen rss --runs "$rss_runs" --after 5 --title Corvalen -- "$program"
run rss-bare-webviews rss --runs "$rss_runs" --after 5 --title "Bare web views" -- "$build/bench/bench_bare_webviews"

# verdict VALUE LIMIT: whether VALUE is within LIMIT.
verdict() {
  awk -v v="$1" -v l="$2" 'BEGIN {
    if (v == "" || l == "" || v == "n/a" || l == "n/a") print "n/a"; else if (v + 0 <= l + 0) print "met"; else print "missed" }'
}
start_c=$(result start-corvalen start_ms) start_m=$(result start-mousepad start_ms)
cpu_c=$(result cpu-corvalen cpu_main_pct) cpu_b=$(result cpu-bare-ticker cpu_main_pct)
cpu_ch=$(result cpu-corvalen cpu_helpers_pct) cpu_bh=$(result cpu-bare-ticker cpu_helpers_pct)
cpu_w=$(result cpu-bare-webviews cpu_main_pct) cpu_wh=$(result cpu-bare-webviews cpu_helpers_pct)
sw_c=$(result cpu-corvalen ctxsw_per_s) sw_b=$(result cpu-bare-ticker ctxsw_per_s)
rss_c=$(result rss-corvalen rss_mb) rss_w=$(result rss-bare-webviews rss_mb)
rss_ch=$(result rss-corvalen rss_helpers_mb) rss_wh=$(result rss-bare-webviews rss_helpers_mb)
rss_limit=$(awk -v w="$rss_w" 'BEGIN { if (w == "" || w == "n/a") print "n/a"; else printf "%.1f", w + 20 }')

# row FIGURE VALUE YARDSTICK [TARGET VERDICT]
row() { printf '%-36s %12s   %-26s %-16s %s\n' "$@"; }
with() { [[ -n "$1" && "$1" != n/a ]] && echo "$1 $2" || echo n/a; }

echo
echo "Corvalen benchmarks: $(nproc) cores, Xvfb ${CORVALEN_SCREEN:-1366x768}, medians; details in $results"
row "figure" "Corvalen" "yardstick" "target" "verdict"
row "start: spawn to window mapped" "$(with "$start_c" ms)" "Mousepad $(with "$start_m" ms)" \
  "<= Mousepad" "$(verdict "$start_c" "$start_m")"
row "idle CPU, own process (% of 1 core)" "$(with "$cpu_c" %)" "bare ticker $(with "$cpu_b" %)" \
  "<= bare ticker" "$(verdict "$cpu_c" "$cpu_b")"
row "  its WebKit helpers" "$(with "$cpu_ch" %)" "bare ticker $(with "$cpu_bh" %)"
row "  context switches, own process" "$(with "$sw_c" /s)" "bare ticker $(with "$sw_b" /s)"
row "  for reference, no ticker:" "" "bare web views $(with "$cpu_w" %)" "helpers $(with "$cpu_wh" %)"
row "VmRSS 5 s after start, own process" "$(with "$rss_c" MB)" "bare web views $(with "$rss_w" MB)" \
  "<= $rss_limit MB" "$(verdict "$rss_c" "$rss_limit")"
row "  its WebKit helpers" "$(with "$rss_ch" MB)" "bare web views $(with "$rss_wh" MB)"
