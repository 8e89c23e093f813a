#!/bin/bash
# torbalo-grep against GNU grep and ripgrep on the Linux 6.1 source tree, warm cache.
#   bench/run_linux_bench.sh [torbalo-grep binary] [work folder]
# Defaults: build/bin/torbalo-grep of this checkout, /tmp/torbalo-bench.
# Environment: RUNS (timed runs per tool and case, default 5), BIG_RUNS (for the
# big-output cases, default 3), BIG=0 skips the big-output cases, SMALL=0 skips
# the folder of 200,000 small files, SLOW_SLEEP (seconds the slow reader
# sleeps before reading, default 15).
#
# Prints one line per tool and case: median wall time of the runs, the largest
# peak resident memory (/usr/bin/time -f %M) and both as ratios to rg, and the
# number of hit lines. Runs alternate between the tools; MB means 1,048,576 bytes.
#
# The tools search the same files:
# - torbalo-grep skips files larger than its settings' bigsize (1 MB by default;
#   the tree has 86 larger headers). The binary is copied into the work folder
#   with a torbalo.ini holding bigsize=256, so it reads every file of the tree
#   and also the big generated files below.
# - rg runs with --no-ignore --hidden (-uu), not -uuu, which would also search
#   binary files; all three tools skip binary files. grep gets -I for the same.
# - grep runs with LC_ALL=C: in a UTF-8 locale it would take the files that are
#   not valid UTF-8 for binary ones.
# - None of them follows symbolic links inside the tree.
# Output goes to files in the work folder (GNU grep stops at the first hit when
# its output is /dev/null), and is compared afterwards: the set of file:line
# pairs of torbalo-grep must equal grep's.
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
TGREP_SRC=${1:-$ROOT/build/bin/torbalo-grep}
WORK=${2:-/tmp/torbalo-bench}
RUNS=${RUNS:-5}
BIG_RUNS=${BIG_RUNS:-3}
BIG=${BIG:-1}
SMALL=${SMALL:-1}
SLOW_SLEEP=${SLOW_SLEEP:-15}
TARBALL=/usr/src/linux-source-6.1.tar.xz
STARTED=$(date +%s)

[ -x "$TGREP_SRC" ] || {
    echo "no torbalo-grep at $TGREP_SRC; build it first:" >&2
    echo "  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build build --target torbalo-grep" >&2
    exit 1
}

# The corpus and the reference tools come from Debian packages.
if ! command -v rg >/dev/null || [ ! -x /usr/bin/time ] || [ ! -f "$TARBALL" ]; then
    SUDO=
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    echo "installing linux-source-6.1 ripgrep time ..."
    $SUDO apt-get install -y -qq linux-source-6.1 ripgrep time >/dev/null 2>&1 \
        || { $SUDO apt-get update -qq && $SUDO apt-get install -y -qq linux-source-6.1 ripgrep time >/dev/null; }
fi

mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)
LINUX=$WORK/linux-source-6.1
QUARTER=$WORK/linux-quarter
HALF=$WORK/linux-half
SMALLDIR=$WORK/small-files
BIGDIR=$WORK/big
RES=$WORK/results
OUT=$WORK/out
MEM=$WORK/mem.txt
rm -rf "$RES" "$OUT"
mkdir -p "$RES" "$OUT"

# A copy of the program beside its own settings file (it reads torbalo.ini of its folder).
mkdir -p "$WORK/bin"
cp -f "$TGREP_SRC" "$WORK/bin/torbalo-grep"
printf '[General]\nbigsize=256\n' > "$WORK/bin/torbalo.ini"
TGREP=$WORK/bin/torbalo-grep

# Unpacked once; the marker lies outside the tree so that no tool searches it.
if [ ! -f "$WORK/.linux-unpacked" ]; then
    echo "unpacking $TARBALL ..."
    rm -rf "$LINUX" "$QUARTER" "$HALF" "$WORK/.linux-subsets"
    tar -xf "$TARBALL" -C "$WORK"
    touch "$WORK/.linux-unpacked"
fi
# Quarter and half of the tree: hard links to every 4th and every 2nd regular
# file of the sorted file list (so the quarter lies inside the half).
if [ ! -f "$WORK/.linux-subsets" ]; then
    rm -rf "$QUARTER" "$HALF"
    mkdir -p "$QUARTER" "$HALF"
    (cd "$LINUX" && find . -type f | LC_ALL=C sort > "$WORK/linux-files.txt")
    (cd "$LINUX" && awk 'NR % 4 == 1' "$WORK/linux-files.txt" | xargs -d '\n' cp --parents -l -t "$QUARTER")
    (cd "$LINUX" && awk 'NR % 2 == 1' "$WORK/linux-files.txt" | xargs -d '\n' cp --parents -l -t "$HALF")
    touch "$WORK/.linux-subsets"
fi

warm() { find "$1" -type f -exec cat {} + >/dev/null; }
files() { find "$1" -type f | wc -l; }
mbytes() { du -sb "$1" | awk '{ printf "%.0f", $1 / 1048576 }'; }

# run_once CASE TOOL cmd...: one timed run; its output is kept in $OUT/CASE.TOOL and
# "nanoseconds peak-KB" is appended to $RES/CASE.TOOL.
run_once() {
    local name=$1.$2 t0 t1
    shift 2
    t0=$(date +%s%N)
    /usr/bin/time -f %M -o "$MEM" "$@" >"$OUT/$name" 2>"$OUT/$name.err" || true   # 1: no hits
    t1=$(date +%s%N)
    echo "$((t1 - t0)) $(tail -n 1 "$MEM")" >>"$RES/$name"
}

# Hit lines: torbalo-grep's summary count, one output line each for grep and rg.
hits() {
    case $2 in
    torbalo-grep) LC_ALL=C sed -n 's/^該当行数 *\([0-9]*\).*/\1/p' "$OUT/$1.$2" ;;
    *) wc -l <"$OUT/$1.$2" ;;
    esac
}

# report CASE LABEL TOOL...: one line per tool; rg must have run in CASE.
report() {
    local case=$1 label=$2 tool t m
    shift 2
    local rgt rgm
    rgt=$(cut -d' ' -f1 "$RES/$case.rg" | sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }')
    rgm=$(cut -d' ' -f2 "$RES/$case.rg" | sort -n | tail -n 1)
    for tool in "$@"; do
        t=$(cut -d' ' -f1 "$RES/$case.$tool" | sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }')
        m=$(cut -d' ' -f2 "$RES/$case.$tool" | sort -n | tail -n 1)
        awk -v l="$label" -v tool="$tool" -v t="$t" -v m="$m" -v rt="$rgt" -v rm="$rgm" -v h="$(hits "$case" "$tool")" \
            'BEGIN { printf "%-24s %-13s wall %8.3f s  x%6.2f rg   peak %8.1f MB  x%6.2f rg   hit lines %s\n",
                     l, tool, t / 1e9, t / rt, m / 1024, m / rm, h }'
    done
}

# File:line pairs, sorted, from torbalo-grep's and from grep -Z's output.
tgrep_pairs() {
    awk '/^::/ { f = substr($0, 3); next }
         /^-+$/ { exit }
         /^ +[0-9]+: *[0-9]+:/ { split($0, a, ":"); print f ":" (a[1] + 0) }' "$1" | LC_ALL=C sort -u
}
grep_pairs() { LC_ALL=C sed 's/\x00\([0-9]*\):.*/:\1/' "$1" | LC_ALL=C sort -u; }

# same_hits CASE: torbalo-grep's hit lines against a grep -Z run of the same case.
same_hits() {
    local a=$WORK/pairs.tgrep b=$WORK/pairs.grep n
    tgrep_pairs "$OUT/$1.torbalo-grep" >"$a"
    grep_pairs "$OUT/$1.grepZ" >"$b"
    n=$(hits "$1" torbalo-grep)
    if cmp -s "$a" "$b" && [ "$n" -eq "$(wc -l <"$b")" ]; then
        echo "same hits as grep ($1): OK ($n lines in $(cut -d: -f1 "$b" | sort -u | wc -l) files)"
    else
        echo "same hits as grep ($1): DIFF (torbalo-grep $n lines, $(wc -l <"$a") file:line pairs; grep $(wc -l <"$b"))"
        diff "$a" "$b" | head -n 10 | sed 's/^/    /'
    fi
}

echo "torbalo-grep $TGREP_SRC (copied to $WORK/bin with bigsize=256)"
echo "$(rg --version | head -n 1), $(grep --version | head -n 1); $(nproc) cores; runs per figure: $RUNS"
echo "load at start: $(uptime)"

# --- Linux tree ---------------------------------------------------------------
warm "$LINUX"
echo
echo "Linux 6.1 tree: $(files "$LINUX") files, $(mbytes "$LINUX") MB; quarter $(files "$QUARTER") files, $(mbytes "$QUARTER") MB; half $(files "$HALF") files, $(mbytes "$HALF") MB"

LIT=PM_RESUME
RE='pm_(resume|suspend)[a-z_]*\('
for _ in $(seq "$RUNS"); do
    run_once literal torbalo-grep "$TGREP" -r -e "/$LIT/" "$LINUX/*"
    run_once literal rg rg -n --no-config --no-ignore --hidden "$LIT" "$LINUX"
    run_once literal grep env LC_ALL=C grep -rnI "$LIT" "$LINUX"
done
for _ in $(seq "$RUNS"); do
    run_once regex-i torbalo-grep "$TGREP" -i -r -e "/$RE/" "$LINUX/*"
    run_once regex-i rg rg -n --no-config --no-ignore --hidden -i "$RE" "$LINUX"
    run_once regex-i grep env LC_ALL=C grep -rnIEi "$RE" "$LINUX"
done
report literal "literal $LIT" torbalo-grep grep rg
report regex-i "regex -i pm_(resume|...)" torbalo-grep grep rg
env LC_ALL=C grep -rnIZ "$LIT" "$LINUX" >"$OUT/literal.grepZ" || true
env LC_ALL=C grep -rnIZEi "$RE" "$LINUX" >"$OUT/regex-i.grepZ" || true
same_hits literal
same_hits regex-i

# Memory should not grow with the number of files searched.
warm "$QUARTER"
warm "$HALF"
for _ in $(seq "$RUNS"); do
    run_once quarter torbalo-grep "$TGREP" -r -e "/$LIT/" "$QUARTER/*"
    run_once quarter rg rg -n --no-config --no-ignore --hidden "$LIT" "$QUARTER"
    run_once half torbalo-grep "$TGREP" -r -e "/$LIT/" "$HALF/*"
    run_once half rg rg -n --no-config --no-ignore --hidden "$LIT" "$HALF"
done
report quarter "literal, quarter tree" torbalo-grep rg
report half "literal, half tree" torbalo-grep rg
report literal "literal, whole tree" torbalo-grep rg
peakmb() { cut -d' ' -f2 "$RES/$1.torbalo-grep" | sort -n | tail -n 1 | awk '{ printf "%.1f", $1 / 1024 }'; }
awk -v q="$(peakmb quarter)" -v h="$(peakmb half)" -v w="$(peakmb literal)" \
    'BEGIN { printf "torbalo-grep peak memory quarter / half / whole tree: %s / %s / %s MB (whole / quarter x%.2f)\n", q, h, w, w / q }'
# The same with the default size limit (1 MB): then the largest file read,
# which differs from tree to tree, no longer weighs in.
mkdir -p "$WORK/bin1"
cp -f "$TGREP_SRC" "$WORK/bin1/torbalo-grep"
printf '[General]\nbigsize=1\n' > "$WORK/bin1/torbalo.ini"
for t in quarter half whole; do
    case $t in quarter) dir=$QUARTER ;; half) dir=$HALF ;; whole) dir=$LINUX ;; esac
    for _ in $(seq "$RUNS"); do
        /usr/bin/time -f '%M' -o "$RES/$t.bigsize1" -a "$WORK/bin1/torbalo-grep" -r -e "/$LIT/" "$dir/*" >/dev/null 2>&1 || true
    done
done
peak1() { sort -n "$RES/$1.bigsize1" | tail -n 1 | awk '{ printf "%.1f", $1 / 1024 }'; }
awk -v q="$(peak1 quarter)" -v h="$(peak1 half)" -v w="$(peak1 whole)" \
    'BEGIN { printf "same with bigsize=1 (files up to 1 MB): %s / %s / %s MB (whole / quarter x%.2f)\n", q, h, w, w / q }'

# --- Big outputs --------------------------------------------------------------
# gen_hits FILE LINES LENGTH: LINES hit lines of LENGTH bytes each, line break included.
gen_hits() {
    awk -v n="$2" -v len="$3" 'BEGIN {
        pad = "filler text to make the line as long as asked for, and then some more text"
        for (i = 1; i <= n; i++)
            printf "%08d torbalo_hit %s\n", i, substr(pad, 1, len - 22)
    }' >"$1.tmp"
    mv "$1.tmp" "$1"
}
if [ "$BIG" != 0 ]; then
    mkdir -p "$BIGDIR"
    [ -f "$BIGDIR/hits-2m.txt" ] || gen_hits "$BIGDIR/hits-2m.txt" 2000000 56
    [ -f "$BIGDIR/hits-500k.txt" ] || gen_hits "$BIGDIR/hits-500k.txt" 500000 55
    if [ ! -f "$BIGDIR/one-line-200m.txt" ]; then
        # 200 MB without a line break; the only hit is at its end.
        { yes 'abcdefgh ' | tr -d '\n' | head -c $((200 * 1048576 - 11)) || true; printf torbalo_hit; } >"$BIGDIR/one-line.tmp"
        mv "$BIGDIR/one-line.tmp" "$BIGDIR/one-line-200m.txt"
    fi
    warm "$BIGDIR"
    echo
    echo "Big outputs: hits-2m.txt $(mbytes "$BIGDIR/hits-2m.txt") MB 2,000,000 hit lines; hits-500k.txt $(mbytes "$BIGDIR/hits-500k.txt") MB 500,000 hit lines; one-line-200m.txt $(mbytes "$BIGDIR/one-line-200m.txt") MB in one line; runs per figure: $BIG_RUNS"
    for f in hits-2m hits-500k one-line-200m; do
        for _ in $(seq "$BIG_RUNS"); do
            run_once "$f" torbalo-grep "$TGREP" -e /torbalo_hit/ "$BIGDIR/$f.txt"
            run_once "$f" rg rg -n --no-config torbalo_hit "$BIGDIR/$f.txt"
            run_once "$f" grep env LC_ALL=C grep -n torbalo_hit "$BIGDIR/$f.txt"
        done
        report "$f" "$f.txt" torbalo-grep grep rg
        rm -f "$OUT/$f".*
    done

    # A reader that sleeps before it reads: a tool that does not wait for the pipe
    # keeps the whole output in memory. One run each; the wall time is the pipeline's.
    slow() {
        local name=slow.$1 t0 t1
        shift
        t0=$(date +%s%N)
        { /usr/bin/time -f %M -o "$MEM" "$@" 2>/dev/null || true; } | (sleep "$SLOW_SLEEP"; wc -l) >"$OUT/$name"
        t1=$(date +%s%N)
        echo "$((t1 - t0)) $(tail -n 1 "$MEM")" >"$RES/$name"
    }
    slow torbalo-grep "$TGREP" -e /torbalo_hit/ "$BIGDIR/hits-2m.txt"
    slow rg rg -n --no-config torbalo_hit "$BIGDIR/hits-2m.txt"
    slow grep env LC_ALL=C grep -n torbalo_hit "$BIGDIR/hits-2m.txt"
    # The line count the reader saw stands in for the hit lines here (torbalo-grep adds
    # its summary lines).
    for tool in torbalo-grep grep rg; do
        awk -v t="$(cut -d' ' -f1 "$RES/slow.$tool")" -v rt="$(cut -d' ' -f1 "$RES/slow.rg")" \
            -v m="$(cut -d' ' -f2 "$RES/slow.$tool")" -v rm="$(cut -d' ' -f2 "$RES/slow.rg")" \
            -v tool="$tool" -v n="$(cat "$OUT/slow.$tool")" -v s="$SLOW_SLEEP" \
            'BEGIN { printf "%-24s %-13s wall %8.3f s  x%6.2f rg   peak %8.1f MB  x%6.2f rg   lines read %s\n",
                     "hits-2m.txt | sleep " s, tool, t / 1e9, t / rt, m / 1024, m / rm, n }'
    done
fi

# --- 200,000 small files --------------------------------------------------------
if [ "$SMALL" != 0 ]; then
    if [ ! -f "$WORK/.small-files" ]; then
        echo "generating 200,000 small files ..."
        rm -rf "$SMALLDIR"
        mkdir -p "$SMALLDIR"
        # 200 folders of 1,000 files of three or four lines; every 100th file holds the literal.
        (cd "$SMALLDIR" && seq -f 'd%03g' 0 199 | xargs mkdir &&
            awk 'BEGIN {
                for (i = 0; i < 200000; i++) {
                    f = sprintf("d%03d/f%06d.txt", int(i / 1000), i)
                    printf "small file %d\nsome text on line two\n", i > f
                    if (i % 100 == 0)
                        print "torbalo_needle in file", i > f
                    print "last line" > f
                    close(f)
                }
            }')
        touch "$WORK/.small-files"
    fi
    warm "$SMALLDIR"
    echo
    echo "Small files: $(files "$SMALLDIR") files, $(mbytes "$SMALLDIR") MB of data"
    for _ in $(seq "$RUNS"); do
        run_once small torbalo-grep "$TGREP" -r -e /torbalo_needle/ "$SMALLDIR/*"
        run_once small rg rg -n --no-config --no-ignore --hidden torbalo_needle "$SMALLDIR"
        run_once small grep env LC_ALL=C grep -rnI torbalo_needle "$SMALLDIR"
    done
    report small "literal, 200,000 files" torbalo-grep grep rg
    env LC_ALL=C grep -rnIZ torbalo_needle "$SMALLDIR" >"$OUT/small.grepZ" || true
    same_hits small
fi

echo
echo "load at end: $(uptime)"
echo "bench time: $(($(date +%s) - STARTED)) s"
