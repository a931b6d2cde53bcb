#!/usr/bin/env bash
# velmora-math simulate under mpirun: the same report as the threaded run to the byte, and a rank
# lost mid-run ends it with a failure and no report.
set -u
MATH=$1
MPIRUN=$2
# mpirun refuses root unless told (CI runs as root; people do not).
if [ "$(id -u)" = 0 ]; then export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1; fi
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
fails=0
check() {  # check NAME EXPECTED ACTUAL
    if [ "$2" != "$3" ]; then
        echo "FAIL $1: expected [$2] got [$3]"
        fails=$((fails + 1))
    fi
}
# The wall clock is the one figure that may differ.
untimed() { sed 's/, "seconds": [^,]*, "spins_per_second": [^,]*//'; }
# In the sanitizer build, Open MPI's start and end leave allocations of components it has already
# unloaded (LeakSanitizer cannot name them); the same sessions are checked for leaks without it.
MPI=(env "ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0" "$MPIRUN" --oversubscribe --bind-to none)

# Open MPI's hardware discovery, in mpirun and in every rank, opens the X displays :0 to :9 to
# find GPUs, and any of them there that refuses this user (a display another user or test owns)
# has Xlib complain on the ranks' stderr. Nothing here draws.
export HWLOC_COMPONENTS=-gl
# The shared-memory transport alone starts faster than the default's probing.
export OMPI_MCA_pml=ob1
# Several sessions with a shorter last one, bonuses and Max Bet, fewer sessions than threads.
for args in "--spins 30011 --seed 5 --max-bet --bonuses --chunk 400" "--spins 250000 --seed 3 --bet 4 --chunk 9999" \
    "--spins 3000001 --seed 18446744073709551615"; do
    want=$("$MATH" simulate $args --threads 6 --json | untimed)
    for np in 2 3; do
        got=$("${MPI[@]}" -np $np "$MATH" simulate $args --threads $((6 / np)) --json 2>"$DIR/err" | untimed)
        check "$np ranks: $args" "$want" "$got"
        check "$np ranks say nothing else: $args" "" "$(cat "$DIR/err")"
    done
done
# The table too, but for its clock line.
want=$("$MATH" simulate --spins 50000 --seed 8 --chunk 3000 --threads 4 | sed '$d')
check "3 ranks: the table" "$want" "$("${MPI[@]}" -np 3 "$MATH" simulate --spins 50000 --seed 8 --chunk 3000 --threads 2 | sed '$d')"
check "3 ranks: the clock line" 1 "$("${MPI[@]}" -np 3 "$MATH" simulate --spins 5000 --chunk 300 --threads 2 | grep -c 'on 6 threads over 3 ranks')"
# A wrong line is said once, by rank 0.
"${MPI[@]}" -np 3 "$MATH" simulate --spins 0 >/dev/null 2>"$DIR/err"
check "wrong usage fails under mpirun" 1 "$([ $? -ne 0 ] && echo 1)"
check "wrong usage said once" 1 "$(grep -c 'velmora-math: --spins wants' "$DIR/err")"

unset OMPI_MCA_pml

# A rank lost mid-run: SIGKILL (the launcher notices) and SIGSTOP (the heartbeat notices). The
# run would take a minute; it must end within seconds, failed and without a report.
for sig in KILL STOP; do
    "${MPI[@]}" -x VELMORA_MATH_HEARTBEAT=1 -np 3 "$MATH" simulate --spins 2000000000 --threads 1 --json \
        >"$DIR/out" 2>"$DIR/err" &
    launcher=$!
    victim=
    for _ in $(seq 100); do
        for p in $(pgrep -P $launcher); do
            tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx OMPI_COMM_WORLD_RANK=1 && victim=$p
        done
        [ -n "$victim" ] && break
        sleep 0.05
    done
    # Killed once it plays (a third of a second of its own CPU), not while MPI still starts: a
    # machine that looks its own name up slowly can spend seconds there.
    for _ in $(seq 300); do
        [ -n "$victim" ] || break
        ticks=$(awk '{print $14 + $15}' "/proc/$victim/stat" 2>/dev/null || echo 0)
        [ "${ticks:-0}" -ge 33 ] && break
        sleep 0.05
    done
    [ -n "$victim" ] && kill -$sig "$victim"
    for _ in $(seq 300); do kill -0 $launcher 2>/dev/null || break; sleep 0.05; done
    if kill -0 $launcher 2>/dev/null; then
        check "SIG$sig: the run ends" ended "still running"
        kill -KILL $launcher; [ -n "$victim" ] && kill -KILL "$victim"
    fi
    wait $launcher
    status=$?
    check "SIG$sig: a rank found" 1 "$([ -n "$victim" ] && echo 1)"
    check "SIG$sig: the run fails" 1 "$([ $status -ne 0 ] && echo 1)"
    check "SIG$sig: no report" "" "$(cat "$DIR/out")"
    # Rank 0 says so, or, when the launcher stops it before it can (a busy machine), the launcher
    # names the rank that died.
    check "SIG$sig: says why" 1 "$(grep -q -e "no report" -e "without a report" -e "exited on signal" "$DIR/err" && echo 1)"
done

[ $fails -eq 0 ] && echo "mpi: all checks passed"
exit $((fails > 0))
