#!/bin/bash
# Replacing a word across the Linux 6.1 source tree: torbalo-grep --apply and
# the window's replace, beside sed -i making the same substitution on the
# same files, warm cache.
#   bench/bench_replace.sh [build folder] [work folder]
# Defaults: build/ of this checkout, /tmp/torbalo-bench (where
# run_linux_bench.sh unpacks linux-source-6.1; it must be there).
# Environment: WORD (default mutex_lock) becomes REPL (default mutex_grab);
# RUNS (default 3) timed runs per tool, the median reported; KEEP=1 keeps
# the three scratch copies of the tree.
#
# The tree is copied three times under WORK/replace-scratch (about 1.5 GB
# each). torbalo-grep searches its copy in replace mode (-r -R) and applies
# the result; the window (bench_replace, offscreen) searches and replaces its
# own copy; sed -i.bak runs on the files torbalo-grep rewrote, in the third.
# Only the replace is timed for the figures (files rewritten per second);
# the searches are shown apart. Between runs every rewritten file is moved
# back from its backup. Afterwards the three copies of every rewritten file
# are compared.
#
# What each tool does per file: sed writes a temporary file and renames it
# over the original, keeping the original as .bak. torbalo reads the file,
# checks its date against the search, decodes and re-encodes only the hit
# lines (checking both directions), writes a temporary file, flushes it to
# the disk (fsync), moves the original to .bak.N and renames the new file
# into place.
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
BUILD=${1:-$ROOT/build}
WORK=${2:-/tmp/torbalo-bench}
WORD=${WORD:-mutex_lock}
REPL=${REPL:-mutex_grab}
KEEP=${KEEP:-0}
RUNS=${RUNS:-3}
LINUX=$WORK/linux-source-6.1
SCRATCH=$WORK/replace-scratch

for f in "$BUILD/bin/torbalo-grep" "$BUILD/bench/bench_replace"; do
    [ -x "$f" ] || { echo "missing $f; build first" >&2; exit 1; }
done
[ -d "$LINUX" ] || { echo "no $LINUX; run bench/run_linux_bench.sh once to unpack it" >&2; exit 1; }

rm -rf "$SCRATCH"
mkdir -p "$SCRATCH/bin"
# torbalo-grep reads torbalo.ini beside itself: every file, numbered backups.
cp -f "$BUILD/bin/torbalo-grep" "$SCRATCH/bin/"
printf '[General]\nbigsize=256\nbackno=true\n' > "$SCRATCH/bin/torbalo.ini"
TGREP=$SCRATCH/bin/torbalo-grep

echo "copying the tree three times ..."
for t in headless window sed; do
    cp -a "$LINUX" "$SCRATCH/$t"
done
sync

now() { date +%s.%N; }
secs() { echo "$2 - $1" | bc; }
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
# Puts every rewritten file of a copy back from its backup (a rename keeps
# the old date), so the next run finds the tree as it was.
restore() {
    (cd "$1" && find . -name "*$2" -print0 | while IFS= read -r -d '' f; do mv -f "$f" "${f%$2}"; done)
}

# Headless: search once, then apply RUNS times.
t0=$(now)
"$TGREP" -r -R -e "/$WORD/$REPL/" "$SCRATCH/headless/*" > "$SCRATCH/results.txt" || true
t1=$(now)
echo "headless search         $(secs "$t0" "$t1") s"
: > "$SCRATCH/headless.times"
for run in $(seq "$RUNS"); do
    [ "$run" = 1 ] || restore "$SCRATCH/headless" .bak.1
    sync
    t1=$(now)
    set +e
    "$TGREP" --apply "$SCRATCH/results.txt" -e "/$WORD/$REPL/" > "$SCRATCH/apply.txt"
    status=$?
    set -e
    t2=$(now)
    secs "$t1" "$t2" >> "$SCRATCH/headless.times"
done
headless_files=$(head -1 "$SCRATCH/apply.txt" | cut -d' ' -f1)
headless_s=$(median < "$SCRATCH/headless.times")
echo "headless apply          $headless_files files in $headless_s s (median of $RUNS), $(echo "$headless_files / $headless_s" | bc) files/s (exit $status)"
sed -n '2,4p' "$SCRATCH/apply.txt"

# The files torbalo rewrote, as paths relative to a copy.
(cd "$SCRATCH/headless" && find . -name '*.bak.1' -print0 | sed -z 's/\.bak\.1$//') > "$SCRATCH/files.lst"

# The window, on its own copy: search and replace each run, the replace timed.
: > "$SCRATCH/window.times"
for run in $(seq "$RUNS"); do
    [ "$run" = 1 ] || restore "$SCRATCH/window" .bak.1
    sync
    QT_QPA_PLATFORM=offscreen "$BUILD/bench/bench_replace" "$SCRATCH/window/*" "/$WORD/$REPL/" 2>/dev/null > "$SCRATCH/window.txt"
    grep '^window replace' "$SCRATCH/window.txt" | awk '{print $6 / 1000}' >> "$SCRATCH/window.times"
done
grep -v '^window replace' "$SCRATCH/window.txt"
window_files=$(grep '^window replace' "$SCRATCH/window.txt" | awk '{print $3}')
window_s=$(median < "$SCRATCH/window.times")
echo "window replace          $window_files files in $window_s s (median of $RUNS), $(echo "$window_files / $window_s" | bc) files/s"

# sed on the same files.
: > "$SCRATCH/sed.times"
sed_files=$(tr -cd '\0' < "$SCRATCH/files.lst" | wc -c)
for run in $(seq "$RUNS"); do
    [ "$run" = 1 ] || restore "$SCRATCH/sed" .bak
    sync
    t3=$(now)
    (cd "$SCRATCH/sed" && xargs -0 sed -i.bak "s/$WORD/$REPL/g" < "$SCRATCH/files.lst")
    t4=$(now)
    secs "$t3" "$t4" >> "$SCRATCH/sed.times"
done
sed_s=$(median < "$SCRATCH/sed.times")
echo "sed -i.bak              $sed_files files in $sed_s s (median of $RUNS), $(echo "$sed_files / $sed_s" | bc) files/s"

echo "ratio headless / sed    $(echo "scale=2; $headless_s / $sed_s" | bc) (time)"
echo "ratio window / sed      $(echo "scale=2; $window_s / $sed_s" | bc) (time)"

# The three copies of every rewritten file must agree.
differ=0
while IFS= read -r -d '' f; do
    if ! cmp -s "$SCRATCH/headless/$f" "$SCRATCH/window/$f" || ! cmp -s "$SCRATCH/headless/$f" "$SCRATCH/sed/$f"; then
        differ=$((differ + 1))
        [ $differ -le 5 ] && echo "differs: $f"
    fi
done < "$SCRATCH/files.lst"
echo "files that differ       $differ of $sed_files"

[ "$KEEP" = 1 ] || rm -rf "$SCRATCH"
