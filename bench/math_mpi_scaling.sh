#!/usr/bin/env bash
# velmora-math simulate on one machine as ranks x threads, side by side: the configurations take
# turns, ROUNDS times. Printed for each: the run's own time (the report's "seconds": from the
# first session handed out to the last one added up, so without mpirun's start and MPI_Init),
# best and median, and the rate it gives; then the whole command's wall time from its start to its
# exit (mpirun's start included), median, its rate, what it adds to the run's own time, and the
# CPU seconds of every process, median.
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
declare -A times walls cpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "nproc $(nproc), $SPINS spins, $ROUNDS rounds, load $(cut -d' ' -f1-3 /proc/loadavg)"
for ((round = 0; round < ROUNDS; ++round)); do
    for c in "${CONFIGS[@]}"; do
        ranks=${c%x*} threads=${c#*x}
        args=(simulate --spins "$SPINS" --seed 1 --threads "$threads" --json)
        if [ "$ranks" = 1 ]; then
            run=("$MATH" "${args[@]}")
        else
            run=(mpirun --oversubscribe --bind-to none -np "$ranks" "$MATH" "${args[@]}")
        fi
        start=$EPOCHREALTIME
        out=$(/usr/bin/time -f '%U %S' -o "$work/cpu" "${run[@]}")
        end=$EPOCHREALTIME
        s=$(echo "$out" | sed -n 's/.*"seconds": \([^,]*\),.*/\1/p')
        times[$c]="${times[$c]:-} $s"
        walls[$c]="${walls[$c]:-} $(echo "$end - $start" | bc -l)"
        cpus[$c]="${cpus[$c]:-} $(awk '{ print $1 + $2 }' "$work/cpu")"
    done
done
median() { tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
printf '%-8s %9s %9s %12s | %9s %12s %9s %9s\n' config "own best" median "own spins/s" "wall" "wall spins/s" "start" "cpu"
for c in "${CONFIGS[@]}"; do
    read -r best median < <(echo ${times[$c]} | tr ' ' '\n' | sort -g | awk '{a[NR]=$1} END {print a[1], a[int((NR+1)/2)]}')
    wall=$(echo "${walls[$c]}" | median) cpu=$(echo "${cpus[$c]}" | median)
    printf '%-8s %8.3fs %8.3fs %12.4g | %8.3fs %12.4g %8.3fs %8.2fs\n' "$c" "$best" "$median" \
        "$(echo "$SPINS / $median" | bc -l)" "$wall" "$(echo "$SPINS / $wall" | bc -l)" \
        "$(echo "$wall - $median" | bc -l)" "$cpu"
done
