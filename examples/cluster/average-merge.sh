#!/usr/bin/env bash
# The last step of a split bootstrap average: reads the job files of t jobs
# (average-job.sh) instead of bootstrapping and writes what a single run of
# the parameter file writes (the average network file, the likelihood file,
# the R code, its report and its log), byte for byte.
#   average-merge.sh PARAMETER_FILE JOBS JOB_PREFIX
# Environment: TARNWICK and SEED as for average-job.sh.
set -euo pipefail

if [[ $# -ne 3 || ! $2 =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: average-merge.sh PARAMETER_FILE JOBS JOB_PREFIX" >&2
  exit 1
fi
params=$1 jobs=$2 prefix=$3
files=()
for ((i = 1; i <= jobs; i++)); do files+=("$prefix.$i.job"); done

exec "${TARNWICK:-tarnwick}" -seed "${SEED:-1}" "$params" -average-networks-merge-files "${files[@]}"
