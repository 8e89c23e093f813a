#!/bin/sh
# Engine against grep -rn and rg -n on the generated corpus, warm cache.
#   bench/run_engine_bench.sh [build folder] [pattern]
# Prints wall time (median of hyperfine runs), MB/s and peak memory of each
# tool, and the ratios to rg.
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=${1:-$HERE/../build}
PATTERN=${2:-torbalo_needle}
CORPUS=$HERE/corpus
RUNNER=$(find "$BUILD" -name bench_engine -type f -perm -u+x | head -n 1)

need() { command -v "$1" >/dev/null 2>&1 || { apt-get update -qq && apt-get install -y -qq "$2" >/dev/null; }; }
need rg ripgrep
need hyperfine hyperfine
need bc bc
[ -x /usr/bin/time ] || { apt-get update -qq && apt-get install -y -qq time >/dev/null; }
[ -n "$RUNNER" ] || { echo "bench_engine not built in $BUILD" >&2; exit 1; }
[ -d "$CORPUS" ] || python3 "$HERE/gen_corpus.py" --out "$CORPUS"

BYTES=$(du -sb "$CORPUS" | cut -f1)
MB=$(echo "$BYTES / 1048576" | bc -l)
# Warm the page cache.
find "$CORPUS" -type f -exec cat {} + >/dev/null

# Every tool searches the same files: all of them, recursively, literal pattern.
ENGINE="$RUNNER '$CORPUS/*.*' '$PATTERN' 1024"
GREP="env LC_ALL=C grep -rnF '$PATTERN' '$CORPUS'"
RG="rg -nF --no-config -uuu '$PATTERN' '$CORPUS'"

echo "corpus: $CORPUS $(find "$CORPUS" -type f | wc -l) files, $(printf '%.1f' "$MB") MB; pattern '$PATTERN'; $(nproc) cores"
echo "hits: engine $(sh -c "$ENGINE" | sed -n 's/^engine hits=\([0-9]*\).*/\1/p'), grep $(sh -c "$GREP" | wc -l), rg $(sh -c "$RG" | wc -l)"

JSON=$(mktemp)
hyperfine -N --warmup 1 --runs 5 --export-json "$JSON" -n engine "$ENGINE" -n grep "$GREP" -n rg "$RG" >/dev/null 2>&1 \
    || hyperfine --warmup 1 --runs 5 --export-json "$JSON" -n engine "$ENGINE" -n grep "$GREP" -n rg "$RG" >/dev/null
median() { python3 -c "import json,sys; r=[x for x in json.load(open('$JSON'))['results'] if x['command']=='$1'][0]; print(r['median'])"; }
peak() { /usr/bin/time -v sh -c "exec $1 >/dev/null" 2>&1 | sed -n 's/.*Maximum resident set size (kbytes): //p'; }

T_ENGINE=$(median engine); T_GREP=$(median grep); T_RG=$(median rg)
M_ENGINE=$(peak "$ENGINE"); M_GREP=$(peak "$GREP"); M_RG=$(peak "$RG")
for tool in engine grep rg; do
    eval t=\$T_$(echo $tool | tr a-z A-Z); eval m=\$M_$(echo $tool | tr a-z A-Z)
    printf '%-7s wall %.3f s  %7.1f MB/s  peak %6.1f MB\n' "$tool" "$t" "$(echo "$MB / $t" | bc -l)" "$(echo "$m / 1024" | bc -l)"
done
printf 'ratio engine/rg wall %.2f  peak memory %.2f\n' "$(echo "$T_ENGINE / $T_RG" | bc -l)" "$(echo "$M_ENGINE / $M_RG" | bc -l)"
printf 'ratio grep/rg   wall %.2f  peak memory %.2f\n' "$(echo "$T_GREP / $T_RG" | bc -l)" "$(echo "$M_GREP / $M_RG" | bc -l)"
rm -f "$JSON"
