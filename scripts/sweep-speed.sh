#!/usr/bin/env bash
# A study of 48 cases of the default problem (three schemes, four Courant
# numbers, four Mach numbers, to Lt = 4) on GNU parallel, against the ideal:
# the sum of the cases' times, each run alone on one thread, divided by the
# cores. Run it on an otherwise idle machine, from the Release build.
#   scripts/sweep-speed.sh [BUILD_DIR] [-- MORE aerostep-sweep OPTIONS]
# e.g. scripts/sweep-speed.sh build/default -- --jobs 8
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/default
if [[ $# -gt 0 && $1 != -- ]]; then build=$1; shift; fi
[[ ${1:-} == -- ]] && shift
sweep=$build/tools/sweep/aerostep-sweep
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
study=(--method godunov,harten,lax-wendroff CFL=0.5:0.8:0.1 Uo=2:5:1 --set Lt=4)

# The machine's processor counters, to tell how much of its time the host
# took away (steal) in each phase.
cpu() { head -n 1 /proc/stat 2>/dev/null || echo none; }

echo "each case alone on one thread, one after another ..." >&2
alone0=$(cpu)
"$sweep" "${study[@]}" --out "$work/alone" --engine local --threads 1 2>/dev/null || true
alone1=$(cpu)
"$sweep" collect "$work/alone" >/dev/null

echo "the study on GNU parallel ..." >&2
start=$(date +%s.%N)
together0=$(cpu)
"$sweep" "${study[@]}" --out "$work/parallel" --engine parallel "$@" 2>/dev/null || true
together1=$(cpu)
end=$(date +%s.%N)
"$sweep" collect "$work/parallel" >/dev/null

/usr/bin/python3 - "$work" "$start" "$end" "$(nproc)" "$alone0" "$alone1" "$together0" \
    "$together1" <<'EOF'
import csv, sys
work, start, end, cores = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
def Steal(before, after):
    """The share of busy processor time the host took away, or None."""
    a, b = before.split(), after.split()
    if len(a) < 9 or len(b) < 9 or a[0] != "cpu" or b[0] != "cpu":
        return None
    d = [int(y) - int(x) for x, y in zip(a[1:9], b[1:9])]
    busy = d[0] + d[1] + d[2] + d[5] + d[6]
    return d[7] / (busy + d[7]) if busy + d[7] > 0 else 0.0
def Rows(name):
    with open(f"{work}/{name}/results.csv") as f:
        return list(csv.DictReader(f))
alone, together = Rows("alone"), Rows("parallel")
assert [(r["case"], r["steps"], r["time"]) for r in alone] == \
    [(r["case"], r["steps"], r["time"]) for r in together], "the results differ"
total = sum(float(r["wall_seconds"]) for r in alone)
longest = max(alone, key=lambda r: float(r["wall_seconds"]))
wall = end - start
ideal = total / cores
failed = sum(r["status"] != "done" for r in alone)
print(f"cases {len(alone)} ({failed} failed, their time counted too), cores {cores}")
print(f"sum of single-case times {total:.1f} s (longest {longest['case']} "
      f"{float(longest['wall_seconds']):.1f} s); ideal {ideal:.1f} s")
print(f"study on GNU parallel {wall:.1f} s: {wall / ideal:.2f} x the ideal")
for name, share in (("alone", Steal(sys.argv[5], sys.argv[6])),
                    ("the study", Steal(sys.argv[7], sys.argv[8]))):
    if share is not None:
        print(f"time the host took away (steal) during {name}: {100 * share:.0f} %")
EOF
