#!/usr/bin/env bash
# Imputes a data set in t jobs run by GNU parallel (on this machine, or on
# several hosts with its --sshlogin options in the PARALLEL variable), then
# joins each job's share of the individuals into one data file per kind.
#   impute-parallel.sh PARAMETER_FILE JOBS OUTPUT_PREFIX
# Each job is impute-job.sh (which says what the parameter file holds and
# what a job writes); the joined files are OUTPUT_PREFIX-discrete.dat,
# OUTPUT_PREFIX-cts.dat, ... (join-node-data.sh).
# Environment: TARNWICK and SEED as for impute-job.sh; PARALLEL_JOBS (jobs
# at once; default one per core).
set -euo pipefail

if [[ $# -ne 3 || ! $2 =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: impute-parallel.sh PARAMETER_FILE JOBS OUTPUT_PREFIX" >&2
  exit 1
fi
params=$1 jobs=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)

seq 1 "$jobs" | parallel --halt now,fail=1 --jobs "${PARALLEL_JOBS:-100%}" -q \
  "$here/impute-job.sh" "$params" {} "$jobs" "$out"
"$here/join-node-data.sh" "$out" "$jobs" "$out"
