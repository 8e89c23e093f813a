#!/bin/bash
# Undoing a replace run headless: a tree of a few thousand text files is
# copied aside, a word is replaced across it with torbalo-grep --apply, and
# torbalo-grep --undo takes the run back; the tree must then be identical to
# the copy (diff -r: every byte, every name, no backup or temporary file
# left). For scale, the same run is then made again and undone by hand, the
# way it is done without a journal (every .bak.1 moved back over its file,
# then sync), and the two times compared.
#   bench/bench_undo.sh [build folder] [work folder]
# Defaults: build/ of this checkout, /tmp/torbalo-undo-bench.
# Environment: SRC (default /usr/share/doc) gives the tree: every regular
# file under it that is not gzip-compressed; WORD (default License) becomes
# REPL (default Licence); KEEP=1 keeps the work folder.
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
BUILD=${1:-$ROOT/build}
WORK=${2:-/tmp/torbalo-undo-bench}
SRC=${SRC:-/usr/share/doc}
WORD=${WORD:-License}
REPL=${REPL:-Licence}
KEEP=${KEEP:-0}
export LC_ALL=C.UTF-8

[ -x "$BUILD/bin/torbalo-grep" ] || { echo "missing $BUILD/bin/torbalo-grep; build first" >&2; exit 1; }

rm -rf "$WORK"
mkdir -p "$WORK/bin" "$WORK/tree"
# Its own program folder: the journals go to $WORK/bin/log.
cp -f "$BUILD/bin/torbalo-grep" "$WORK/bin/"
printf '[General]\nbigsize=256\nbackno=true\n' > "$WORK/bin/torbalo.ini"
TGREP=$WORK/bin/torbalo-grep

(cd "$SRC" && find . -type f ! -name '*.gz' -print0 | tar --null -T - -cf -) | (cd "$WORK/tree" && tar -xf -)
cp -a "$WORK/tree" "$WORK/copy"
files=$(find "$WORK/tree" -type f | wc -l)
bytes=$(du -sb "$WORK/tree" | cut -f1)
echo "tree                    $files files, $((bytes / 1024 / 1024)) MB from $SRC"
sync

now() { date +%s.%N; }
secs() { echo "$2 - $1" | bc; }

search() {
    local t0 t1
    t0=$(now)
    "$TGREP" -r -R -e "/$WORD/$REPL/" "$WORK/tree/*" > "$WORK/results.txt" || true
    t1=$(now)
    echo "search                  $(grep -c '^::' "$WORK/results.txt") files with hits in $(secs "$t0" "$t1") s"
}

apply() {
    local t0 t1 status
    t0=$(now)
    set +e
    "$TGREP" --apply "$WORK/results.txt" -e "/$WORD/$REPL/" > "$WORK/apply.txt"
    status=$?
    set -e
    t1=$(now)
    written=$(head -1 "$WORK/apply.txt" | cut -d' ' -f1)
    apply_s=$(secs "$t0" "$t1")
    echo "apply                   $written files in $apply_s s, $(echo "$written / $apply_s" | bc) files/s (exit $status)"
}

search
apply
changed=$(diff -rq "$WORK/tree" "$WORK/copy" | wc -l || true)
echo "differences after apply $changed (rewritten files and their backups)"

t0=$(now)
set +e
"$TGREP" --undo > "$WORK/undo.txt"
undo_status=$?
set -e
t1=$(now)
undo_s=$(secs "$t0" "$t1")
echo "undo                    $(head -1 "$WORK/undo.txt") in $undo_s s, $(echo "$written / $undo_s" | bc) files/s (exit $undo_status)"
sed -n '2,6p' "$WORK/undo.txt"
if diff -r "$WORK/tree" "$WORK/copy" > "$WORK/diff.txt"; then
    echo "tree after undo         identical to the copy (diff -r)"
    identical=1
else
    echo "tree after undo         DIFFERS from the copy: $(wc -l < "$WORK/diff.txt") lines of diff -r, first:"
    head -5 "$WORK/diff.txt"
    identical=0
fi

set +e
"$TGREP" --undo > "$WORK/again.txt"
again_status=$?
set -e
echo "second undo             exit $again_status: $(head -1 "$WORK/again.txt")"

# The same run again, undone by hand.
search
apply
t0=$(now)
(cd "$WORK/tree" && find . -name '*.bak.1' -print0 | while IFS= read -r -d '' f; do mv -f "$f" "${f%.bak.1}"; done)
sync
t1=$(now)
hand_s=$(secs "$t0" "$t1")
echo "mv .bak.1 back + sync   $hand_s s"
echo "ratio undo / by hand    $(echo "scale=2; $undo_s / $hand_s" | bc) (time)"
diff -rq "$WORK/tree" "$WORK/copy" > /dev/null && echo "tree after mv back       identical to the copy"

[ "$KEEP" = 1 ] || rm -rf "$WORK"
[ "$identical" = 1 ] && [ "$undo_status" = 0 ] && [ "$again_status" = 4 ]
