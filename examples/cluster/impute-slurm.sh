#!/usr/bin/env bash
# Imputes a data set in t jobs of a SLURM job array, waits for them, then
# joins each job's share of the individuals into one data file per kind.
#   impute-slurm.sh PARAMETER_FILE JOBS OUTPUT_PREFIX [SBATCH_OPTION ...]
# Array task i is impute-job.sh with job i (which says what the parameter
# file holds and what a job writes); the joined files are
# OUTPUT_PREFIX-discrete.dat, OUTPUT_PREFIX-cts.dat, ... (join-node-data.sh).
# Further arguments go to sbatch (a partition, a time limit, ...). The paths
# must be reachable from the compute nodes (a shared file system).
# Environment: TARNWICK and SEED as for impute-job.sh (passed to the jobs).
set -euo pipefail

if [[ $# -lt 3 || ! $2 =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: impute-slurm.sh PARAMETER_FILE JOBS OUTPUT_PREFIX [SBATCH_OPTION ...]" >&2
  exit 1
fi
params=$1 jobs=$2 out=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
export TARNWICK=${TARNWICK:-tarnwick} SEED=${SEED:-1}

# sbatch --wait returns once every array task has ended, non-zero when one
# of them failed. Each task's own messages go to OUTPUT_PREFIX.<i>.slurm.
sbatch --wait --array="1-$jobs" --job-name=tarnwick-impute --export=ALL --output="$out.%a.slurm" "$@" \
  --wrap="$(printf '%q ' "$here/impute-job.sh" "$params")\"\$SLURM_ARRAY_TASK_ID\" $jobs $(printf '%q' "$out")" \
  > /dev/null
"$here/join-node-data.sh" "$out" "$jobs" "$out"
