#!/usr/bin/env bash
# velmora-math simulate on one machine as ranks x threads, side by side: the configurations take
# turns, ROUNDS times, and each one's best and median wall time are printed.
#   bench/math_mpi_scaling.sh BUILD/velmora-math [SPINS] [ROUNDS] [CONFIGS...]
# A config is RANKSxTHREADS; 1xT is the threaded run without mpirun.
set -eu
MATH=$1
SPINS=${2:-1000000000}
ROUNDS=${3:-3}
shift $(($# < 3 ? $# : 3))
CONFIGS=("$@")
[ ${#CONFIGS[@]} -gt 0 ] || CONFIGS=(1x15 3x5 15x1)
if [ "$(id -u)" = 0 ]; then export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1; fi
declare -A times
echo "nproc $(nproc), $SPINS spins, $ROUNDS rounds, load $(cut -d' ' -f1-3 /proc/loadavg)"
for ((round = 0; round < ROUNDS; ++round)); do
    for c in "${CONFIGS[@]}"; do
        ranks=${c%x*} threads=${c#*x}
        args=(simulate --spins "$SPINS" --seed 1 --threads "$threads" --json)
        if [ "$ranks" = 1 ]; then
            out=$("$MATH" "${args[@]}")
        else
            out=$(mpirun --oversubscribe --bind-to none -np "$ranks" "$MATH" "${args[@]}")
        fi
        s=$(echo "$out" | sed -n 's/.*"seconds": \([^,]*\),.*/\1/p')
        times[$c]="${times[$c]:-} $s"
    done
done
printf '%-8s %10s %10s %14s\n' config best median "spins/s (best)"
for c in "${CONFIGS[@]}"; do
    read -r best median < <(echo ${times[$c]} | tr ' ' '\n' | sort -g | awk '{a[NR]=$1} END {print a[1], a[int((NR+1)/2)]}')
    printf '%-8s %9.3fs %9.3fs %14.4g\n' "$c" "$best" "$median" "$(echo "$SPINS / $best" | bc -l)"
done
