#!/bin/bash
# torbalo-grep beside ripgrep (and an older torbalo-grep) on the cases of a
# search engine's speed: a case-insensitive alternation, a common literal
# into a pipe, a literal with many hits, a rare literal, 200,000 tiny files,
# and one 500 MB file with a few and with many hits.
#   bench/bench_speed.sh [torbalo-grep binary] [work folder]
# Defaults: build/bin/torbalo-grep and /tmp/torbalo-bench (the Linux tree that
# run_linux_bench.sh unpacks there is needed; the tiny files and the big
# file are made once under WORK/speed). Environment: RUNS (5; 3 for the
# common literal), REF_GREP=/path/to/older/torbalo-grep is timed beside,
# CASES (default: all) picks some of them by name.
#
# Runs alternate between the tools; each line gives the median wall time,
# the ratio to rg and torbalo-grep's peak memory (/usr/bin/time -f %M).
# Output goes through a pipe to cat, as a user's pipe would take it.
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
TGREP_SRC=${1:-$ROOT/build/bin/torbalo-grep}
WORK=${2:-/tmp/torbalo-bench}
RUNS=${RUNS:-5}
CASES=${CASES:-"regex-i literal-e struct rare small-200k big-few big-many"}
LINUX=$WORK/linux-source-6.1
SPEED=$WORK/speed

[ -x "$TGREP_SRC" ] || { echo "no torbalo-grep at $TGREP_SRC" >&2; exit 1; }
[ -d "$LINUX" ] || { echo "no Linux tree at $LINUX: run bench/run_linux_bench.sh once" >&2; exit 1; }
command -v rg >/dev/null || { echo "ripgrep is needed (apt-get install ripgrep)" >&2; exit 1; }

# Each torbalo-grep in a folder of its own, with a size limit that lets it read the big file.
mkdir -p "$SPEED/new" "$SPEED/ref"
cp -f "$TGREP_SRC" "$SPEED/new/torbalo-grep"
printf '[General]\nbigsize=1024\n' > "$SPEED/new/torbalo.ini"
TOOLS="new rg"
if [ -n "${REF_GREP:-}" ]; then
    cp -f "$REF_GREP" "$SPEED/ref/torbalo-grep"
    cp -f "$SPEED/new/torbalo.ini" "$SPEED/ref/"
    TOOLS="ref new rg"
fi

if [ ! -f "$SPEED/small.done" ]; then
    echo "making 200,000 tiny files ..."
    python3 - "$SPEED/small" <<'EOF'
import os, random, sys
random.seed(3)
root = sys.argv[1]
words = ["alpha", "beta", "gamma", "delta", "kernel", "value", "return", "struct", "int", "void"]
for d in range(200):
    os.makedirs(f"{root}/d{d:03d}", exist_ok=True)
    for f in range(1000):
        lines = [" ".join(random.choice(words) for _ in range(6)) for _ in range(random.randrange(1, 6))]
        if random.randrange(5000) == 0:
            lines.append("torbalo_needle")
        open(f"{root}/d{d:03d}/f{f:04d}.txt", "w").write("\n".join(lines) + "\n")
EOF
    touch "$SPEED/small.done"
fi
if [ ! -f "$SPEED/big500.txt" ]; then
    echo "making a 500 MB file of kernel sources with 13 rare lines ..."
    python3 - "$LINUX/kernel" "$SPEED/big500.txt" <<'EOF'
import os, random, sys
random.seed(5)
blob = b"".join(open(os.path.join(r, f), "rb").read()
                for r, _, fs in os.walk(sys.argv[1]) for f in sorted(fs) if f.endswith(".c"))
with open(sys.argv[2] + ".tmp", "wb") as out:
    total, n = 0, 0
    while total < 500 * 1048576:
        piece = bytearray(blob)
        if n < 13:
            at = piece.find(b"\n", random.randrange(len(piece))) + 1
            piece[at:at] = b"torbalo_needle here\n"
        out.write(piece)
        total += len(piece)
        n += 1
os.rename(sys.argv[2] + ".tmp", sys.argv[2])
EOF
fi

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

# bench NAME RUNS -- torbalo-grep arguments -- rg arguments
bench() {
    local name=$1 runs=$2 tool s e
    shift 3
    local targs=() rargs=()
    while [ "$1" != -- ]; do targs+=("$1"); shift; done
    shift
    rargs=("$@")
    rm -f "$SPEED"/t.* "$SPEED"/m.*
    for _ in $(seq "$runs"); do
        for tool in $TOOLS; do
            local cmd
            if [ "$tool" = rg ]; then cmd=(rg --no-config "${rargs[@]}"); else cmd=("$SPEED/$tool/torbalo-grep" "${targs[@]}"); fi
            s=$(date +%s%N)
            # No hit is exit status 1 for both tools.
            /usr/bin/time -f %M -o "$SPEED/m.last" "${cmd[@]}" 2>/dev/null | cat >/dev/null || true
            e=$(date +%s%N)
            echo $(( (e - s) / 1000000 )) >> "$SPEED/t.$tool"
            tail -n 1 "$SPEED/m.last" >> "$SPEED/m.$tool"
        done
    done
    local r n line
    r=$(median < "$SPEED/t.rg")
    n=$(median < "$SPEED/t.new")
    line=$(printf "%-11s new %6.2f s  rg %6.2f s  new/rg %5.2f  new peak %5.1f MB" "$name" \
        "$(echo "$n / 1000" | bc -l)" "$(echo "$r / 1000" | bc -l)" "$(echo "$n / $r" | bc -l)" \
        "$(echo "$(sort -n "$SPEED/m.new" | tail -n 1) / 1024" | bc -l)")
    if [ -f "$SPEED/t.ref" ]; then
        local f
        f=$(median < "$SPEED/t.ref")
        line+=$(printf "  ref %6.2f s  ref/rg %5.2f" "$(echo "$f / 1000" | bc -l)" "$(echo "$f / $r" | bc -l)")
    fi
    echo "$line"
}

echo "$(rg --version | head -n 1); $(nproc) cores; load: $(uptime | sed 's/.*load average: //')"
for c in $CASES; do
    case $c in
    regex-i) bench regex-i "$RUNS" -- -i -r -e '/error|warning|fail/' "$LINUX/*" -- -uu -n -i 'error|warning|fail' "$LINUX" ;;
    literal-e) bench literal-e "${LITERAL_RUNS:-3}" -- -r -e '/e/' "$LINUX/*" -- -uu -n e "$LINUX" ;;
    struct) bench struct "$RUNS" -- -r -e '/struct/' "$LINUX/*" -- -uu -n struct "$LINUX" ;;
    rare) bench rare "$RUNS" -- -r -e '/torbalo_needle_x/' "$LINUX/*" -- -uu -n torbalo_needle_x "$LINUX" ;;
    small-200k) bench small-200k "$RUNS" -- -r -e '/torbalo_needle/' "$SPEED/small/*" -- -uu -n torbalo_needle "$SPEED/small" ;;
    big-few) bench big-few "$RUNS" -- -e /torbalo_needle/ "$SPEED/big500.txt" -- -n torbalo_needle "$SPEED/big500.txt" ;;
    big-many) bench big-many "$RUNS" -- -e /return/ "$SPEED/big500.txt" -- -n return "$SPEED/big500.txt" ;;
    *) echo "unknown case $c" >&2 ;;
    esac
done
