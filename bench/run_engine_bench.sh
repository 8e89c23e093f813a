#!/bin/sh
# Engine against grep -rn and rg -n on the generated corpus, warm cache.
#   bench/run_engine_bench.sh [build folder] [pattern]
# Times the headless engine runner (bench_engine), the command-line front end
# (torbalo-grep, which also formats the results view text), grep -rn and
# rg -n with the same literal, and prints for each the wall time (median of
# hyperfine runs), MB/s and peak memory, and the ratios to rg.
# The pattern should be plain text: torbalo-grep reads it as a regular expression.
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-$HERE/../build}" && pwd)
PATTERN=${2:-torbalo_needle}
CORPUS=$HERE/corpus

# Benchmarks are built into <build>/bench, the program into <build>/bin.
pick() {
    for f in "$BUILD/$1" "$BUILD/$2"; do
        [ -x "$f" ] && { echo "$f"; return; }
    done
    find "$BUILD" -name "$(basename "$1")" -type f -perm -u+x | head -n 1
}
RUNNER=$(pick bench/bench_engine bin/bench_engine)
FRONT=$(pick bin/torbalo-grep torbalo-grep)

need() { command -v "$1" >/dev/null 2>&1 || { apt-get update -qq && apt-get install -y -qq "$2" >/dev/null; }; }
need rg ripgrep
need hyperfine hyperfine
need bc bc
[ -x /usr/bin/time ] || { apt-get update -qq && apt-get install -y -qq time >/dev/null; }
[ -n "$RUNNER" ] || { echo "bench_engine not built in $BUILD" >&2; exit 1; }
[ -n "$FRONT" ] || { echo "torbalo-grep not built in $BUILD" >&2; exit 1; }
[ -d "$CORPUS" ] || python3 "$HERE/gen_corpus.py" --out "$CORPUS"

BYTES=$(du -sb "$CORPUS" | cut -f1)
MB=$(echo "$BYTES / 1048576" | bc -l)
# Warm the page cache.
find "$CORPUS" -type f -exec cat {} + >/dev/null

# Every tool searches the same files: all of them, recursively, literal pattern.
# (torbalo-grep's bigsize comes from its settings, 1 MB by default; the corpus
# files are smaller.)
ENGINE="$RUNNER '$CORPUS/*.*' '$PATTERN' 1024"
TGREP="$FRONT -r -e '/$PATTERN/' '$CORPUS/*.*'"
GREP="env LC_ALL=C grep -rnF '$PATTERN' '$CORPUS'"
RG="rg -nF --no-config -uuu '$PATTERN' '$CORPUS'"

echo "corpus: $CORPUS $(find "$CORPUS" -type f | wc -l) files, $(printf '%.1f' "$MB") MB; pattern '$PATTERN'; $(nproc) cores"
echo "hits: engine $(sh -c "$ENGINE" | sed -n 's/^engine hits=\([0-9]*\).*/\1/p')," \
     "torbalo-grep $(sh -c "$TGREP" | sed -n 's/^該当行数 *\([0-9]*\).*/\1/p')," \
     "grep $(sh -c "$GREP" | wc -l), rg $(sh -c "$RG" | wc -l)" \
     "(counts differ: the tools treat UTF-16 files and CR line breaks differently)"

JSON=$(mktemp)
trap 'rm -f "$JSON"' EXIT
set -- -n engine "$ENGINE" -n torbalo-grep "$TGREP" -n grep "$GREP" -n rg "$RG"
hyperfine -N --warmup 1 --runs 7 --export-json "$JSON" "$@" >/dev/null 2>&1 \
    || hyperfine --warmup 1 --runs 7 --export-json "$JSON" "$@" >/dev/null
median() { python3 -c "import json; r=[x for x in json.load(open('$JSON'))['results'] if x['command']=='$1'][0]; print(r['median'])"; }
# Peak resident memory in KB: the largest of three runs.
peak() {
    best=0
    for _ in 1 2 3; do
        m=$(/usr/bin/time -v sh -c "exec $1 >/dev/null" 2>&1 | sed -n 's/.*Maximum resident set size (kbytes): //p')
        [ "$m" -gt "$best" ] && best=$m
    done
    echo "$best"
}

T_RG=$(median rg)
M_RG=$(peak "$RG")
for tool in engine torbalo-grep grep rg; do
    case $tool in
        engine) cmd=$ENGINE ;;
        torbalo-grep) cmd=$TGREP ;;
        grep) cmd=$GREP ;;
        rg) cmd=$RG ;;
    esac
    t=$(median "$tool")
    m=$([ "$tool" = rg ] && echo "$M_RG" || peak "$cmd")
    printf '%-13s wall %.3f s  %7.1f MB/s  peak %6.1f MB  ratio to rg: wall %5.2f  memory %5.2f\n' \
        "$tool" "$t" "$(echo "$MB / $t" | bc -l)" "$(echo "$m / 1024" | bc -l)" \
        "$(echo "$t / $T_RG" | bc -l)" "$(echo "$m / $M_RG" | bc -l)"
done
