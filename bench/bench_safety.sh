#!/bin/bash
# What a replace run of torbalo-grep leaves behind when things go wrong, and
# what its care costs:
#   kill        a run over a few thousand small files is killed (kill -9) at
#               random moments; every file must then hold its old content or
#               its new one, whole, and --undo must bring the tree back
#               byte for byte, backups and temporary files gone.
#   concurrent  two runs of the same result file started at once: the second
#               waits for the first, no original is lost, and undoing both
#               (newest first) gives the tree back.
#   tmpfs       runs whose disk fills up, on a small tmpfs (needs mount, as
#               root; SKIP otherwise): the tree and the log folder on it,
#               then the log folder alone. The run ends or stops cleanly, no
#               file is truncated, --undo restores every file it changed and
#               keeps the journal whole (it says so when the disk has no
#               room left to mark the journal undone).
#   cost        --apply beside sed -i.bak and sed -i on the same files, warm
#               cache (a copy of the files of the Linux tree holding WORD, or
#               generated files).
# Each section prints its figures and one PASS, FAIL or SKIP line; the exit
# status is 1 when a check failed.
#   bench/bench_safety.sh [build folder] [work folder]
# Defaults: build/ of this checkout, /tmp/torbalo-safety.
# Environment: SECTIONS (default "kill concurrent tmpfs cost"); KILLS
# (default 25) kills; FILES (default 3000) files of the small tree; SEED for
# the trees and the kill moments (default: the process id); TMPFS_FILES
# (default 400) files on the tmpfs, TMPFS_FREE_KB (default 256) left free
# before the run, TMPFS_LOG_FREE_KB (default 8) when only the log folder is
# on it; COST_SRC, the tree of the cost section (default
# /tmp/torbalo-bench/linux-source-6.1 when present, else "gen": COST_FILES,
# default 5000, generated files); WORD (default mutex_lock) becomes REPL
# (default mutex_grab) there; RUNS (default 3) timed runs per tool, the
# median reported; REF_GREP, an older torbalo-grep timed beside it (before
# and after a change); BACKNO=false runs with numbered backups off (one
# ".bak" per file); KEEP=1 keeps the scratch folders (also kept when a
# check fails).
#
# torbalo-grep is copied once into a scratch bin/ folder per section with
# its own torbalo.ini, so each section has its own log folder (journals).
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
BUILD=${1:-$ROOT/build}
WORK=${2:-/tmp/torbalo-safety}
SECTIONS=${SECTIONS:-kill concurrent tmpfs cost}
KILLS=${KILLS:-25}
FILES=${FILES:-3000}
SEED=${SEED:-$$}
TMPFS_FREE_KB=${TMPFS_FREE_KB:-256}
TMPFS_LOG_FREE_KB=${TMPFS_LOG_FREE_KB:-8}
TMPFS_FILES=${TMPFS_FILES:-400}
LINUX=/tmp/torbalo-bench/linux-source-6.1
if [ -z "${COST_SRC:-}" ]; then
    if [ -d "$LINUX" ]; then COST_SRC=$LINUX; else COST_SRC=gen; fi
fi
COST_FILES=${COST_FILES:-5000}
WORD=${WORD:-mutex_lock}
REPL=${REPL:-mutex_grab}
RUNS=${RUNS:-3}
REF_GREP=${REF_GREP:-}
KEEP=${KEEP:-0}
BACKNO=${BACKNO:-true}
export LC_ALL=C.UTF-8
RANDOM=$SEED

# A journal's file records and its end: JSON lines, or the tab-separated
# lines of earlier releases.
FILE_RECORD='^file\|"record":"file"'
END_RECORD='^end\|"record":"end"'

failed=0
MOUNTED=

cleanup() {
    if [ -n "$MOUNTED" ]; then
        umount "$MOUNTED" 2>/dev/null || umount -l "$MOUNTED" 2>/dev/null || true
    fi
    if [ "$KEEP" != 1 ]; then
        rm -rf "$WORK/master" "$WORK/pristine" "$WORK/kill" "$WORK/concurrent" "$WORK/tmpfs" "$WORK/cost"
    fi
}
trap cleanup EXIT

has_section() { case " $SECTIONS " in *" $1 "*) return 0 ;; *) return 1 ;; esac; }
pass() { echo "PASS $1"; }
fail() { echo "FAIL $1"; failed=1; }
now() { date +%s.%N; }
secs() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f\n", b - a }'; }
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
per_sec() { awk -v n="$1" -v s="$2" 'BEGIN { printf "%.0f\n", (s > 0 ? n / s : 0) }'; }
# head that reads its input to the end: no SIGPIPE for the writer (pipefail).
first() { awk -v n="$1" 'NR <= n'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f\n", (b > 0 ? a / b : 0) }'; }

mkdir -p "$WORK"
# A tmpfs left mounted by a run that was itself killed.
if mountpoint -q "$WORK/tmpfs/mnt" 2> /dev/null; then umount "$WORK/tmpfs/mnt"; fi
rm -rf "$WORK/master" "$WORK/pristine" "$WORK/kill" "$WORK/concurrent" "$WORK/tmpfs" "$WORK/cost"

# The build folder may be relinked while this runs: wait for a binary that
# answers --help, then use that one copy throughout.
mkdir -p "$WORK/master"
for i in $(seq 60); do
    if [ -x "$BUILD/bin/torbalo-grep" ] && cp -f "$BUILD/bin/torbalo-grep" "$WORK/master/" 2>/dev/null \
        && "$WORK/master/torbalo-grep" --help > /dev/null 2>&1; then
        break
    fi
    [ "$i" = 60 ] && { echo "no working $BUILD/bin/torbalo-grep" >&2; exit 1; }
    sleep 2
done

# A program folder of its own: DIR/torbalo-grep, DIR/torbalo.ini, DIR/log.
install_bin() {
    mkdir -p "$1"
    cp -f "${2:-$WORK/master/torbalo-grep}" "$1/torbalo-grep"
    printf '[General]\nbigsize=256\nbackno=%s\n' "$BACKNO" > "$1/torbalo.ini"
}

# gen_tree DIR COUNT SEED: small text files in 60 folders, about half with
# "foo" on a few lines; some CRLF, some Shift-JIS, some without a final
# line break.
gen_tree() {
    python3 - "$@" <<'EOF'
import os, random, sys
root, count, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rnd = random.Random(seed)
words = "alpha beta gamma delta value index count table field record buffer string".split()
japanese = ["日本語の行です", "検索と置換", "ファイルの内容", "テスト用の文章", "設定を読み込む"]
folders = ["d%02d/s%d" % (i, j) for i in range(20) for j in range(3)]
for k in range(count):
    folder = os.path.join(root, folders[k % len(folders)])
    os.makedirs(folder, exist_ok=True)
    r = rnd.random()
    sjis, crlf = r < 0.05, 0.05 <= r < 0.15
    n = rnd.randint(3, 8)
    hits = set(rnd.sample(range(n), rnd.randint(1, 3))) if rnd.random() < 0.5 else set()
    lines = []
    for i in range(n):
        w = [rnd.choice(words) for _ in range(rnd.randint(2, 8))]
        if i in hits:
            for _ in range(rnd.randint(1, 2)):
                w.insert(rnd.randrange(len(w) + 1), rnd.choice(["foo", "foo", "foobar", "(foo)"]))
        line = " ".join(w)
        if sjis:
            line = rnd.choice(japanese) + " " + line
        lines.append(line.encode("shift_jis" if sjis else "utf-8"))
    data = (b"\r\n" if crlf else b"\n").join(lines)
    if rnd.random() < 0.9:
        data += b"\r\n" if crlf else b"\n"
    with open(os.path.join(folder, "f%05d.txt" % k), "wb") as f:
        f.write(data)
EOF
}

# manifest DIR: "sha256  ./path" for every file below DIR; anything that is
# neither a file nor a folder is listed with the hash "nonregular".
manifest() {
    (cd "$1" && find . -type f -print0 | xargs -0 -r sha256sum && find . ! -type f ! -type d -printf 'nonregular  %p\n')
}

# classify OLD NEW CUR DETAILS: sorts the files of manifest CUR against the
# old and new contents; prints "old new missing bad backups badbackups
# newwithoutbackup temps strays" and names each offender in DETAILS.
classify() {
    rm -f "$4"
    awk -v details="$4" '
        FILENAME == ARGV[1] { old[$2] = $1; next }
        FILENAME == ARGV[2] { new[$2] = $1; next }
        { cur[$2] = $1 }
        END {
            for (p in cur) {
                if (p in old)
                    continue
                if (match(p, /\.bak(\.[0-9]+)?$/) && (substr(p, 1, RSTART - 1) in old)) {
                    b = substr(p, 1, RSTART - 1)
                    if (cur[p] == old[b]) { backups++; saved[b] = 1; print "backup: " p > details }
                    else { badbackups++; print "backup without the old content: " p > details }
                } else if (p ~ /\/\.[^\/]+\.[0-9]+-[0-9a-f]+\.torbalo-tmp$/) {
                    temps++; print "temporary: " p > details
                } else {
                    strays++; print "stray: " p > details
                }
            }
            for (p in old) {
                if (!(p in cur)) { missing++; print "missing: " p > details }
                else if (cur[p] == old[p]) olds++
                else if (cur[p] == new[p]) {
                    news++
                    if (!(p in saved)) { nobackup++; print "new without a backup of the old: " p > details }
                } else { bad++; print "neither old nor new: " p > details }
            }
            printf "%d %d %d %d %d %d %d %d %d\n", olds, news, missing, bad, backups, badbackups, nobackup, temps, strays
        }' "$1" "$2" "$3"
}

# lost_count OLD CUR: files of manifest OLD whose old content is neither in
# the file nor in one of its backups.
lost_count() {
    awk 'FILENAME == ARGV[1] { old[$2] = $1; next }
         { cur[$2] = $1 }
         END {
             for (p in cur)
                 if (match(p, /\.bak(\.[0-9]+)?$/) && cur[p] == old[substr(p, 1, RSTART - 1)])
                     saved[substr(p, 1, RSTART - 1)] = 1
             for (p in old)
                 if (cur[p] != old[p] && !(p in saved)) n++
             print n + 0
         }' "$1" "$2"
}

# "M/N" from an undo's "N ファイル中 M ファイルを元に戻しました".
# Whether the manifest $2 matches the pristine one $1; says so after the
# label $3, with the first differences when it does not.
same_as_pristine() {
    if cmp -s <(sort -k2 "$1") <(sort -k2 "$2"); then
        echo "$3identical to the pristine copy"
        return 0
    fi
    echo "$3DIFFERS from the pristine copy:"
    diff <(sort -k2 "$1") <(sort -k2 "$2") | first 10
    return 1
}

undo_count() {
    sed -n 's/^\([0-9]*\) ファイル中 \([0-9]*\) ファイルを元に戻しました.*/\2\/\1/p' "$1" | first 1
}

if has_section kill || has_section concurrent; then
    gen_tree "$WORK/pristine" "$FILES" "$SEED"
    manifest "$WORK/pristine" > "$WORK/master/old.sum"
    echo "small tree              $(grep -c . "$WORK/master/old.sum") files, $(du -sk "$WORK/pristine" | cut -f1) KB (seed $SEED)"
fi

# ---------------------------------------------------------------- kill
if has_section kill; then
    echo "== kill: $KILLS runs killed with kill -9 at random moments"
    K=$WORK/kill
    mkdir -p "$K"
    install_bin "$K/bin"
    TG=$K/bin/torbalo-grep
    reset_tree() {
        rm -rf "$K/tree" "$K/bin/log"
        cp -a "$WORK/pristine" "$K/tree"
    }
    search_tree() { "$TG" -r -R -e '/foo/AAA/' "$K/tree/*.txt" > "$K/hits.txt" || true; }

    # One whole run: its time spreads the kills, its files are the new content.
    reset_tree
    search_tree
    t0=$(now)
    status=0
    "$TG" --apply "$K/hits.txt" -e '/foo/AAA/' > "$K/full.txt" 2>&1 || status=$?
    t1=$(now)
    duration=$(secs "$t0" "$t1")
    manifest "$K/tree" > "$K/new.sum"
    echo "whole run               $(grep -c '^::' "$K/hits.txt") files with hits, $(head -1 "$K/full.txt") in $duration s (exit $status)"
    # The replacement is a plain literal: sed on a copy must agree.
    cp -a "$WORK/pristine" "$K/sed"
    find "$K/sed" -type f -print0 | LC_ALL=C xargs -0 sed -i 's/foo/AAA/g'
    manifest "$K/sed" > "$K/sed.sum"
    rm -rf "$K/sed"
    sed_differs=$(awk 'FILENAME == ARGV[1] { s[$2] = $1; next } ($2 in s) && s[$2] != $1 { n++; print "  differs from sed: " $2 > "/dev/stderr" } END { print n + 0 }' "$K/sed.sum" "$K/new.sum" 2> "$K/sed-differs.txt")
    echo "whole run against sed   $sed_differs files differ"
    head -5 "$K/sed-differs.txt"
    [ "$status" = 0 ] && [ "$sed_differs" = 0 ] || fail "kill: the whole run (exit $status) or its files ($sed_differs differ from sed) are wrong"

    always_ok=1
    restored_runs=0
    clean_runs=0
    killed_runs=0
    temps_after_kill=0
    temps_after_undo=0
    baks_after_undo=0
    for k in $(seq "$KILLS"); do
        reset_tree
        search_tree
        r=$RANDOM   # here, not in a subshell, so that SEED repeats the moments
        delay=$(awk -v d="$duration" -v r="$r" 'BEGIN { printf "%.3f", d * r / 32767 }')
        "$TG" --apply "$K/hits.txt" -e '/foo/AAA/' > "$K/apply.txt" 2> "$K/apply.err" &
        pid=$!
        sleep "$delay"
        kill -9 "$pid" 2> /dev/null || true
        status=0
        { wait "$pid" || status=$?; } 2> /dev/null   # no "Killed" line from bash
        if [ "$status" = 137 ]; then
            killed_runs=$((killed_runs + 1))
            how="killed"
        else
            how="finished first (exit $status)"
        fi
        manifest "$K/tree" > "$K/cur.sum"
        read -r olds news missing bad backups badbackups nobackup temps strays \
            < <(classify "$WORK/master/old.sum" "$K/new.sum" "$K/cur.sum" "$K/details.txt")
        temps_after_kill=$((temps_after_kill + temps))
        journal=$(ls "$K/bin/log"/replace-*.journal 2> /dev/null | tail -1 || true)
        if [ -n "$journal" ]; then
            records=$(grep -c "$FILE_RECORD" "$journal" || true)
            grep -q "$END_RECORD" "$journal" && ended="end" || ended="no end"
        else
            records=0
            ended="no journal"
        fi
        line_ok=1
        if [ "$missing" != 0 ] || [ "$bad" != 0 ] || [ "$badbackups" != 0 ] || [ "$nobackup" != 0 ] || [ "$strays" != 0 ]; then
            always_ok=0
            line_ok=0
        fi

        ustatus=0
        "$TG" --undo > "$K/undo.txt" 2>&1 || ustatus=$?
        manifest "$K/tree" > "$K/after.sum"
        read -r a_olds a_news a_missing a_bad a_backups a_badbackups a_nobackup a_temps a_strays \
            < <(classify "$WORK/master/old.sum" "$K/new.sum" "$K/after.sum" "$K/undo-details.txt")
        temps_after_undo=$((temps_after_undo + a_temps))
        baks_after_undo=$((baks_after_undo + a_backups + a_badbackups))
        count=$(undo_count "$K/undo.txt")
        # No journal is fine only when the kill came before any file was written.
        if [ -z "$journal" ] && [ "$ustatus" = 2 ] && [ "$news" = 0 ]; then
            ustatus_ok=1
        else
            [ "$ustatus" = 0 ] && ustatus_ok=1 || ustatus_ok=0
        fi
        # Restored: every file has its old content again. Clean: nothing
        # else is left beside them, no backup, no temporary file.
        if [ "$ustatus_ok" = 1 ] && [ "$a_olds" = "$(grep -c . "$WORK/master/old.sum")" ] && [ "$a_missing" = 0 ] \
            && [ "$a_strays" = 0 ]; then
            restored_runs=$((restored_runs + 1))
            verdict=ok
        else
            line_ok=0
            verdict=WRONG
        fi
        if [ "$a_backups" = 0 ] && [ "$a_badbackups" = 0 ] && [ "$a_temps" = 0 ]; then
            clean_runs=$((clean_runs + 1))
        else
            line_ok=0
            [ "$verdict" = ok ] && verdict="NOT CLEAN"
        fi
        [ "$always_ok" = 1 ] || verdict=WRONG
        printf 'kill %3d/%d at %s of %s s, %s: %d new %d old, %d backups, %d temps, journal %d records %s; undo exit %d %s, left %d backups %d temps %d new  %s\n' \
            "$k" "$KILLS" "$delay" "$duration" "$how" "$news" "$olds" "$backups" "$temps" "$records" "$ended" \
            "$ustatus" "${count:-"($(head -1 "$K/undo.txt"))"}" "$((a_backups + a_badbackups))" "$a_temps" "$a_news" \
            "$verdict"
        if [ "$line_ok" = 0 ]; then
            [ -s "$K/details.txt" ] && grep -v '^backup:\|^temporary:' "$K/details.txt" | sed 's/^/    after the kill: /' | first 10 || true
            [ -s "$K/undo-details.txt" ] && sed 's/^/    after the undo: /' "$K/undo-details.txt" | first 10 || true
            sed 's/^/    undo says: /' "$K/undo.txt" | first 8
            # The first three wrong runs are kept for a look.
            if [ "$(ls -d "$K"/failed-* 2> /dev/null | wc -l)" -lt 3 ]; then
                mkdir -p "$K/failed-$k"
                cp -a "$K/tree" "$K/bin/log" "$K/hits.txt" "$K/undo.txt" "$K/details.txt" "$K/failed-$k/" 2> /dev/null || true
                cp "$K/undo-details.txt" "$K/failed-$k/" 2> /dev/null || true
            fi
        fi
    done
    echo "kills: $KILLS ($killed_runs killed during the run), files always old-or-new: $([ "$always_ok" = 1 ] && echo yes || echo no), undo restored: $restored_runs/$KILLS, left clean: $clean_runs/$KILLS"
    echo "temporary files         $temps_after_kill left by the killed runs, $temps_after_undo left after the undos; backups left after the undos: $baks_after_undo"
    if [ "$always_ok" = 1 ] && [ "$restored_runs" = "$KILLS" ] && [ "$clean_runs" = "$KILLS" ]; then
        pass "kill: $KILLS kills, every file old or new, every undo gave the tree back, nothing left beside it"
    else
        fail "kill: files old-or-new: $([ "$always_ok" = 1 ] && echo yes || echo no), undo restored $restored_runs/$KILLS, left clean $clean_runs/$KILLS ($baks_after_undo backups, $temps_after_undo temps left; copies of the first wrong runs in $K/failed-*)"
        KEEP=1
    fi
fi

# ---------------------------------------------------------------- concurrent
if has_section concurrent; then
    echo "== concurrent: two runs of one result file at once"
    C=$WORK/concurrent
    mkdir -p "$C"
    install_bin "$C/bin"
    TG=$C/bin/torbalo-grep
    cp -a "$WORK/pristine" "$C/tree"
    "$TG" -r -R -e '/foo/AAA/' "$C/tree/*.txt" > "$C/hits.txt" || true
    "$TG" --apply "$C/hits.txt" -e '/foo/AAA/' > "$C/a.txt" 2> "$C/a.err" &
    pa=$!
    "$TG" --apply "$C/hits.txt" -e '/foo/AAA/' > "$C/b.txt" 2> "$C/b.err" &
    pb=$!
    sa=0; wait "$pa" || sa=$?
    sb=0; wait "$pb" || sb=$?
    echo "run A                   exit $sa: $(head -1 "$C/a.txt")"
    sed -n '2,3p' "$C/a.txt" | sed 's/^/                        /'
    echo "run B                   exit $sb: $(head -1 "$C/b.txt")"
    sed -n '2,3p' "$C/b.txt" | sed 's/^/                        /'
    waiter=$(grep -l '別の置換が終わるのを待っています' "$C/a.err" "$C/b.err" 2> /dev/null | xargs -r -n1 basename | sed 's/\.err$//' | tr 'ab\n' 'AB ' | sed 's/ $//' || true)
    echo "waited                  ${waiter:-neither run printed the waiting message}"
    manifest "$C/tree" > "$C/cur.sum"
    # No new content to compare with: a file is right when it is old, or
    # when a backup of it holds the old content.
    read -r olds news missing bad backups badbackups nobackup temps strays \
        < <(classify "$WORK/master/old.sum" "$WORK/master/old.sum" "$C/cur.sum" "$C/details.txt")
    changed=$(grep -c '^neither old nor new' "$C/details.txt" 2> /dev/null || true)
    lost=$(lost_count "$WORK/master/old.sum" "$C/cur.sum")
    echo "after both runs         $olds old, $changed changed, $backups backups holding an old content, $missing missing, $lost originals lost, $temps temps, $strays strays"
    journals=$(ls -r "$C/bin/log"/replace-*.journal 2> /dev/null || true)
    echo "journals                $(echo "$journals" | grep -c . || true)"
    undo_ok=1
    for j in $journals; do
        us=0
        "$TG" --undo "$j" > "$C/undo.txt" 2>&1 || us=$?
        echo "undo $(basename "$j")  exit $us: $(undo_count "$C/undo.txt") $(head -1 "$C/undo.txt" | grep -v 'ファイルを元に戻しました' || true)"
        [ "$us" = 0 ] || undo_ok=0
    done
    manifest "$C/tree" > "$C/after.sum"
    same=1
    same_as_pristine "$WORK/master/old.sum" "$C/after.sum" "after the undos         " || same=0
    if [ "$missing" = 0 ] && [ "$lost" = 0 ] && [ "$strays" = 0 ] && [ "$badbackups" = 0 ] && [ -n "$waiter" ] \
        && [ "$same" = 1 ] && [ "$undo_ok" = 1 ] && [ "$sa" != 2 ] && [ "$sb" != 2 ]; then
        pass "concurrent: run $waiter waited, exits $sa and $sb, no original lost, the undos gave the tree back"
    else
        fail "concurrent: waited: ${waiter:-no}, exits $sa $sb, $missing missing, $lost lost, undo ok $undo_ok, tree back $same"
        KEEP=1
    fi
fi

# ---------------------------------------------------------------- tmpfs
# full_case NAME TREE FREE_KB: the tree copied to TREE, the tmpfs filled to
# leave FREE_KB, a replace run and its undo, both checked.
full_case() {
    local name=$1 tree=$2 free_kb=$3 status us avail journal ended run_ok back files records kept undo_ok
    local olds news missing bad backups badbackups nobackup temps strays
    rm -rf "$tree" "$M/bin/log" "$M/filler"
    cp -a "$T/pristine" "$tree"
    "$TG" -r -R -e "/foo/$LONG/" "$tree/*.txt" > "$T/hits.txt" || true
    files=$(grep -c '^::' "$T/hits.txt" || true)
    avail=$(df -k --output=avail "$M" | tail -1 | tr -d ' ')
    if [ "$avail" -gt "$free_kb" ]; then
        dd if=/dev/zero of="$M/filler" bs=1k count=$((avail - free_kb)) status=none 2> /dev/null || true
    fi
    echo "$name: $files files to write ($(du -sk "$T/pristine" | cut -f1) KB, larger once replaced), $(df -k --output=avail "$M" | tail -1 | tr -d ' ') KB free on the tmpfs"
    status=0
    "$TG" --apply "$T/hits.txt" -e "/foo/$LONG/" > "$T/apply.txt" 2> "$T/apply.err" || status=$?
    echo "  run                   exit $status, $(df -k --output=avail "$M" | tail -1 | tr -d ' ') KB free after"
    sed 's/^/      /' "$T/apply.txt" | first 5
    [ -s "$T/apply.err" ] && sed 's/^/      stderr: /' "$T/apply.err" | first 4
    manifest "$tree" > "$T/cur.sum"
    read -r olds news missing bad backups badbackups nobackup temps strays \
        < <(classify "$T/old.sum" "$T/new.sum" "$T/cur.sum" "$T/details.txt")
    echo "  files after the run   $news new, $olds old, $missing missing, $bad neither old nor new (truncated), $backups backups, $temps temps, $strays strays"
    [ -s "$T/details.txt" ] && grep -v '^temporary\|^backup:' "$T/details.txt" | first 5 | sed 's/^/      /' || true
    journal=$(ls "$M/bin/log"/replace-*.journal 2> /dev/null | tail -1 || true)
    ended=no
    [ -n "$journal" ] && grep -q "$END_RECORD" "$journal" && ended=yes
    records=$(grep -c "$FILE_RECORD" "$journal" 2> /dev/null || true)
    records=${records:-0}
    echo "  journal               $(basename "${journal:-none}"), $records records, end line: $ended"
    run_ok=1
    if [ "$status" = 0 ]; then
        [ "$ended" = yes ] || run_ok=0
    else
        grep -qE '置換を途中で止めました|書き換えなかったファイル|中止しました|書き込めませんでした' "$T/apply.txt" || run_ok=0
    fi
    [ "$missing" = 0 ] && [ "$bad" = 0 ] && [ "$nobackup" = 0 ] && [ "$strays" = 0 ] || run_ok=0
    # Undone with the disk still full, as a user would first try.
    us=0
    "$TG" --undo > "$T/undo.txt" 2>&1 || us=$?
    echo "  undo (still full)     exit $us: $(undo_count "$T/undo.txt")"
    grep -v 'ファイルを元に戻しました' "$T/undo.txt" | sed 's/^/      /' | first 6 || true
    # The journal keeps every record, marked as undone or, where the disk
    # has no room for the mark, as it was.
    kept=$(grep -c "$FILE_RECORD" "$journal" 2> /dev/null || true)
    kept=${kept:-0}
    [ -n "$journal" ] && echo "  journal after undo    $kept records, $(grep -q '^undone\|"record":"undone"' "$journal" && echo "marked undone" || echo "not marked")"
    undo_ok=0
    if [ "$us" = 0 ] || { [ "$us" = 2 ] && [ -z "$journal" ]; } \
        || { [ "$us" = 3 ] && grep -q 'に元に戻したことを書き込めませんでした' "$T/undo.txt"; }; then
        undo_ok=1
    fi
    [ -z "$journal" ] || [ "$kept" = "$records" ] || undo_ok=0
    manifest "$tree" > "$T/after.sum"
    back=1
    same_as_pristine "$T/old.sum" "$T/after.sum" "  after the undo        " || back=0
    if [ "$news" = 0 ] && [ "$status" != 0 ]; then
        echo "  note                  the run wrote nothing: leave more room free"
    fi
    mkdir -p "$T/logs-${name// /-}"
    cp -a "$M/bin/log/." "$T/logs-${name// /-}/" 2> /dev/null || true
    if [ "$run_ok" = 1 ] && [ "$back" = 1 ] && [ "$undo_ok" = 1 ]; then
        pass "tmpfs $name: exit $status with $news of $files files written, none truncated or missing, undo gave the tree back"
    else
        fail "tmpfs $name: exit $status, run ok $run_ok ($missing missing, $bad truncated, $nobackup without backup), undo exit $us, journal $kept of $records records, tree back $back"
        KEEP=1
    fi
    rm -rf "$tree" "$M/filler"
}

if has_section tmpfs; then
    echo "== tmpfs: runs that fill their disk"
    T=$WORK/tmpfs
    M=$T/mnt
    mkdir -p "$M"
    # Room for the program beside its log folder, and 6 MB.
    size_kb=$(( $(stat -c %s "$WORK/master/torbalo-grep") / 1024 + 6144 ))
    if ! mount -t tmpfs -o size=${size_kb}k tmpfs "$M" 2> "$T/mount.err"; then
        echo "SKIP tmpfs: cannot mount a tmpfs ($(head -1 "$T/mount.err"))"
    else
        MOUNTED=$M
        install_bin "$M/bin"
        TG=$M/bin/torbalo-grep
        LONG=replacement_that_is_much_longer_than_the_word_it_replaces
        # Files of 10 to 30 lines, "foo" on about half of them.
        python3 - "$T/pristine" "$TMPFS_FILES" "$SEED" <<'PY'
import os, random, sys
root, count, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rnd = random.Random(seed)
words = "alpha beta gamma delta value index count table field record".split()
for k in range(count):
    folder = os.path.join(root, "d%d" % (k % 4))
    os.makedirs(folder, exist_ok=True)
    lines = []
    for i in range(rnd.randint(10, 30)):
        w = [rnd.choice(words) for _ in range(rnd.randint(3, 9))]
        if rnd.random() < 0.5:
            w.insert(rnd.randrange(len(w) + 1), "foo")
        lines.append(" ".join(w))
    with open(os.path.join(folder, "t%04d.txt" % k), "w") as f:
        f.write("\n".join(lines) + "\n")
PY
        manifest "$T/pristine" > "$T/old.sum"
        cp -a "$T/pristine" "$T/sed"
        find "$T/sed" -type f -print0 | LC_ALL=C xargs -0 sed -i "s/foo/$LONG/g"
        manifest "$T/sed" > "$T/new.sum"
        rm -rf "$T/sed"
        echo "tmpfs                   $size_kb KB, holding torbalo-grep and its log folder"
        # The tree and the log folder fill up together.
        full_case "disk full" "$M/tree" "$TMPFS_FREE_KB"
        # Only the log folder is full: the files can be written, their
        # records cannot, and the run must stop before the next file.
        full_case "log full" "$T/tree" "$TMPFS_LOG_FREE_KB"
        umount "$M" && MOUNTED=
    fi
fi

# ---------------------------------------------------------------- cost
if has_section cost; then
    echo "== cost: replacing $WORD by $REPL, torbalo-grep --apply beside sed"
    S=$WORK/cost
    mkdir -p "$S/orig"
    if [ "$COST_SRC" = gen ]; then
        python3 - "$S/orig" "$COST_FILES" "$SEED" "$WORD" <<'EOF'
import os, random, sys
root, count, seed, word = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
rnd = random.Random(seed)
stmts = ["x = y + 1;", "if (err)", "return ret;", "spin_unlock(&dev->lock);", "kfree(buf);",
         "dev->count++;", "ret = do_work(dev, flags);", "break;", "}", "{"]
for k in range(count):
    folder = os.path.join(root, "drv%02d" % (k % 50))
    os.makedirs(folder, exist_ok=True)
    lines = ["/* generated file %d */" % k, "#include <linux/mutex.h>", ""]
    for i in range(rnd.randint(40, 120)):
        lines.append("\t" + (word + "(&dev->mutex);" if rnd.random() < 0.04 else rnd.choice(stmts)))
    lines.append("\t%s(&dev->mutex);" % word)
    with open(os.path.join(folder, "f%05d.c" % k), "w") as f:
        f.write("\n".join(lines) + "\n")
EOF
        echo "tree                    $COST_FILES generated files"
    else
        # Only the files holding WORD: the others are neither read by the
        # replace nor by sed here.
        (cd "$COST_SRC" && LC_ALL=C grep -rlIZ -F -- "$WORD" . | tar --null -T - -cf -) | (cd "$S/orig" && tar -xf -)
        echo "tree                    the files of $COST_SRC holding $WORD"
    fi
    install_bin "$S/bin"
    TG=$S/bin/torbalo-grep
    [ -n "$REF_GREP" ] && install_bin "$S/refbin" "$REF_GREP"
    reset_work() {
        rm -rf "$S/work" "$S/bin/log" "$S/refbin/log"
        cp -a "$S/orig" "$S/work"
        sync
    }
    reset_work
    # The copies keep their dates (cp -a), older than the result files.
    t0=$(now)
    "$TG" -r -R -e "/$WORD/$REPL/" "$S/work/*" > "$S/hits.txt" || true
    t1=$(now)
    files=$(grep -c '^::' "$S/hits.txt" || true)
    echo "search                  $files files with hits in $(secs "$t0" "$t1") s"
    grep '^::' "$S/hits.txt" | sed 's/^:://' | tr '\n' '\0' > "$S/files.lst"
    [ -n "$REF_GREP" ] && { "$S/refbin/torbalo-grep" -r -R -e "/$WORD/$REPL/" "$S/work/*" > "$S/refhits.txt" || true; }

    # time_one NAME COMMAND...: one timed run on a fresh copy, the time
    # added to NAME.times, a failing status kept in NAME.status, the tree
    # (backups aside) as NAME.sum.
    time_one() {
        local name=$1 t0 t1 status=0
        shift
        reset_work
        t0=$(now)
        "$@" > "$S/$name.out" 2>&1 || status=$?
        t1=$(now)
        secs "$t0" "$t1" >> "$S/$name.times"
        [ "$status" = 0 ] || echo "$status" > "$S/$name.status"
        (cd "$S/work" && find . -type f ! -name '*.bak' ! -name '*.bak.[0-9]*' -print0 | xargs -0 -r sha256sum) > "$S/$name.sum"
    }
    sed_bak() { LC_ALL=C xargs -0 sed -i.bak "s/$WORD/$REPL/g" < "$S/files.lst"; }
    sed_plain() { LC_ALL=C xargs -0 sed -i "s/$WORD/$REPL/g" < "$S/files.lst"; }
    for name in torbalo ref sedbak sed; do
        : > "$S/$name.times"
        echo 0 > "$S/$name.status"
    done
    # The tools take turns run by run, so that a slow moment of the disk
    # does not fall on one tool only.
    for run in $(seq "$RUNS"); do
        time_one torbalo "$TG" --apply "$S/hits.txt" -e "/$WORD/$REPL/"
        [ -z "$REF_GREP" ] || time_one ref "$S/refbin/torbalo-grep" --apply "$S/refhits.txt" -e "/$WORD/$REPL/"
        time_one sedbak sed_bak
        time_one sed sed_plain
    done
    tb=$(median < "$S/torbalo.times")
    sb=$(median < "$S/sedbak.times")
    sp=$(median < "$S/sed.times")
    all() { tr '\n' ' ' < "$S/$1.times" | sed 's/ $//'; }
    written=$(head -1 "$S/torbalo.out" | cut -d' ' -f1)
    echo "torbalo-grep --apply    $written files in $tb s (median of $RUNS: $(all torbalo)), $(per_sec "$written" "$tb") files/s (exit $(cat "$S/torbalo.status"))"
    if [ -n "$REF_GREP" ]; then
        rf=$(median < "$S/ref.times")
        echo "reference --apply       $(head -1 "$S/ref.out" | cut -d' ' -f1) files in $rf s ($(all ref)), $(per_sec "$files" "$rf") files/s (exit $(cat "$S/ref.status")), $(diff <(sort -k2 "$S/ref.sum") <(sort -k2 "$S/sed.sum") | grep -c '^>' || true) files differ from sed [$REF_GREP]"
    fi
    echo "sed -i.bak              $files files in $sb s ($(all sedbak)), $(per_sec "$files" "$sb") files/s"
    echo "sed -i                  $files files in $sp s ($(all sed)), $(per_sec "$files" "$sp") files/s"
    echo "ratio torbalo / sed -i.bak  $(ratio "$tb" "$sb") (time)"
    echo "ratio torbalo / sed -i      $(ratio "$tb" "$sp") (time)"
    [ -n "$REF_GREP" ] && echo "ratio torbalo / reference   $(ratio "$tb" "$rf") (time)"
    differ=$(diff <(sort -k2 "$S/torbalo.sum") <(sort -k2 "$S/sed.sum") | grep -c '^>' || true)
    echo "files that differ from sed  $differ"
    if [ "$(cat "$S/torbalo.status")" = 0 ] && [ "$differ" = 0 ] && [ "$written" = "$files" ]; then
        pass "cost: $written files, torbalo/sed -i.bak $(ratio "$tb" "$sb"), torbalo/sed -i $(ratio "$tb" "$sp"), same result as sed"
    else
        fail "cost: exit $(cat "$S/torbalo.status"), $written of $files files written, $differ differ from sed"
    fi
fi

[ "$failed" = 0 ]
