#!/usr/bin/env bash
# Averages bootstrap networks in t jobs run by GNU parallel (on this
# machine, or on several hosts with its --sshlogin options in the PARALLEL
# variable), then merges their job files into the files of a single run.
#   average-parallel.sh PARAMETER_FILE JOBS JOB_PREFIX
# Each job is average-job.sh (which says what the parameter file holds and
# what a job writes); the merge is average-merge.sh, whose report goes to
# standard output.
# Environment: TARNWICK and SEED as for average-job.sh; PARALLEL_JOBS (jobs
# at once; default one per core).
set -euo pipefail

if [[ $# -ne 3 || ! $2 =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: average-parallel.sh PARAMETER_FILE JOBS JOB_PREFIX" >&2
  exit 1
fi
params=$1 jobs=$2 prefix=$3
here=$(cd "$(dirname "$0")" && pwd)
export TARNWICK=${TARNWICK:-tarnwick} SEED=${SEED:-1}

seq 1 "$jobs" | parallel --halt now,fail=1 --jobs "${PARALLEL_JOBS:-100%}" -q \
  "$here/average-job.sh" "$params" {} "$jobs" "$prefix"
"$here/average-merge.sh" "$params" "$jobs" "$prefix"
