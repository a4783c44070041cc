#!/usr/bin/env bash
# One job of a split bootstrap average: job i of t runs its share of the
# bootstraps (with the seeds the whole run gives them) into a job file.
#   average-job.sh PARAMETER_FILE I JOBS JOB_PREFIX
# PARAMETER_FILE loads the data (and the network, if any) and holds the
# average-networks task with its settings (-average-networks ...), which
# must be the last average-networks task of the file. The job's file is
# JOB_PREFIX.<i>.job, its log JOB_PREFIX.<i>.log and its standard output
# JOB_PREFIX.<i>.out. A job writes none of the task's other files; the merge
# (average-merge.sh) does.
# Environment: TARNWICK (the program; default tarnwick on the PATH), SEED
# (the run's seed, default 1; every job and the merge must use the same).
set -euo pipefail

if [[ $# -ne 4 || ! $2 =~ ^[1-9][0-9]*$ || ! $3 =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: average-job.sh PARAMETER_FILE I JOBS JOB_PREFIX" >&2
  exit 1
fi
params=$1 i=$2 jobs=$3 prefix=$4

exec "${TARNWICK:-tarnwick}" -seed "${SEED:-1}" "$params" -log "$prefix.$i.log" \
  -average-networks-job "$i" "$jobs" -average-networks-job-file "$prefix.$i.job" \
  > "$prefix.$i.out"
