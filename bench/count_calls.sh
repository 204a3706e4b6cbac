#!/usr/bin/env bash
# What each change to the loan database asks of the system, one operation
# at a time (bench/amort_db_calls.cpp): the calls by kind as strace sees
# them between the operation's two marks, the table layer's writes and
# flushes, the instructions as callgrind counts them, and the time (median
# of several runs, alone, no tracer).
#
#   bench/count_calls.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR (default build) must hold bench_amort_db_calls; RUNS (default
# 7) the runs whose median time is shown; OPS (in the environment) the
# operations, by default all of them. Every operation starts from a copy
# of one database made once (10,000 accounts and loans, 100,000 schedule
# lines) in the shared-memory folder, or of a version 1 database for the
# upgrade. To measure another build the same way, build this driver there
# (copy bench/amort_db_calls.cpp and its CMake line) and pass its build
# folder.
set -euo pipefail
build=${1:-build}
runs=${2:-7}
driver=$(cd "$build" && pwd)/bench_amort_db_calls
[ -x "$driver" ] || { echo "no $driver: build the target bench_amort_db_calls" >&2; exit 2; }
shm=/dev/shm
[ -d "$shm" ] && [ -w "$shm" ] || shm=${TMPDIR:-/tmp}
work=$(mktemp -d "$shm/kelro55-calls-XXXXXX")
trap 'rm -rf "$work"' EXIT

"$driver" make "$work/db"
"$driver" make-v1 "$work/v1"
have_valgrind=1
command -v valgrind >/dev/null || have_valgrind=0

fresh() {  # fresh OP: a copy of the database the operation starts from
    rm -rf "$work/w" "$work/w.run"
    if [ "$1" = upgrade ]; then cp -a "$work/v1" "$work/w"; else cp -a "$work/db" "$work/w"; fi
}

printf '%-8s %6s %6s %6s %5s %5s %6s %6s %6s %6s %6s %6s | %6s %6s %5s %5s | %9s %7s\n' \
    op calls pread pwrite read write fsync flock fcntl openat stat other \
    lwrite flush fflush rename instr us
for op in ${OPS:-save7 save361 newloan newaccount link delete finish upgrade get361 get361old}; do
    fresh "$op"
    layer=$(strace -f -qq -o "$work/trace" "$driver" count "$op" "$work/w")
    calls=$(python3 - "$work/trace" <<'EOF'
import re, sys, collections
inside = False
kinds = collections.Counter()
for line in open(sys.argv[1], errors="replace"):
    if "kelro55-calls-begin" in line:
        inside = True
        continue
    if "kelro55-calls-end" in line:
        inside = False
        continue
    if not inside:
        continue
    m = re.match(r"\s*(?:\[pid\s+)?\d*\]?\s*([a-z_0-9]+)\(", line)
    if m:
        kinds[m.group(1)] += 1
    elif "resumed>" in line:
        pass
groups = {
    "pread": ["pread64", "preadv", "preadv2"],
    "pwrite": ["pwrite64", "pwritev", "pwritev2"],
    "read": ["read", "readv"],
    "write": ["write", "writev"],
    "fsync": ["fsync", "fdatasync", "syncfs", "sync_file_range"],
    "flock": ["flock"],
    "fcntl": ["fcntl"],
    "openat": ["openat", "open", "creat"],
    "stat": ["newfstatat", "fstat", "stat", "lstat", "statx", "fstatfs", "statfs"],
}
out = [sum(kinds.values())]
seen = set()
for g, names in groups.items():
    out.append(sum(kinds[n] for n in names))
    seen.update(names)
other = {k: v for k, v in kinds.items() if k not in seen}
out.append(sum(other.values()))
print(" ".join(map(str, out)), "|", " ".join(f"{k}:{v}" for k, v in sorted(other.items())))
EOF
)
    read -r total pread pwrite rd wr fsync flock fcntl openat stat other _ others <<<"$calls"
    lw=$(sed -n 's/.*writes \([0-9]*\) .*/\1/p' <<<"$layer")
    fl=$(sed -n 's/.* flushes \([0-9]*\) folder.*/\1/p' <<<"$layer")
    ff=$(sed -n 's/.*folder_flushes \([0-9]*\).*/\1/p' <<<"$layer")
    rn=$(sed -n 's/.*renames \([0-9]*\).*/\1/p' <<<"$layer")
    instr=-
    if [ "$have_valgrind" = 1 ]; then
        fresh "$op"
        valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$work/cg" \
            "$driver" count "$op" "$work/w" >/dev/null 2>&1
        instr=$(sed -n 's/^totals: \([0-9]*\).*/\1/p;s/^summary: \([0-9]*\).*/\1/p' "$work/cg" | tail -1)
        rm -f "$work"/cg*
    fi
    fresh "$op"
    us=$("$driver" time "$op" "$work/w" "$runs" | sed -n 's/^us: //p')
    printf '%-8s %6s %6s %6s %5s %5s %6s %6s %6s %6s %6s %6s | %6s %6s %5s %5s | %9s %7s\n' \
        "$op" "$total" "$pread" "$pwrite" "$rd" "$wr" "$fsync" "$flock" "$fcntl" "$openat" "$stat" "$other" \
        "$lw" "$fl" "$ff" "$rn" "$instr" "$us"
    [ -n "${others:-}" ] && echo "         other calls: $others"
done
