#!/usr/bin/env bash
# Averages bootstrap networks in t jobs of a SLURM job array, waits for
# them, then merges their job files into the files of a single run.
#   average-slurm.sh PARAMETER_FILE JOBS JOB_PREFIX [SBATCH_OPTION ...]
# Array task i is average-job.sh with job i (which says what the parameter
# file holds and what a job writes); the merge is average-merge.sh, whose
# report goes to standard output. Further arguments go to sbatch (a
# partition, a time limit, ...). The paths must be reachable from the
# compute nodes (a shared file system).
# Environment: TARNWICK and SEED as for average-job.sh (passed to the jobs).
set -euo pipefail

if [[ $# -lt 3 || ! $2 =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: average-slurm.sh PARAMETER_FILE JOBS JOB_PREFIX [SBATCH_OPTION ...]" >&2
  exit 1
fi
params=$1 jobs=$2 prefix=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
export TARNWICK=${TARNWICK:-tarnwick} SEED=${SEED:-1}

# sbatch --wait returns once every array task has ended, non-zero when one
# of them failed. Each task's own messages go to JOB_PREFIX.<i>.slurm.
sbatch --wait --array="1-$jobs" --job-name=tarnwick-average --export=ALL --output="$prefix.%a.slurm" "$@" \
  --wrap="$(printf '%q ' "$here/average-job.sh" "$params")\"\$SLURM_ARRAY_TASK_ID\" $jobs $(printf '%q' "$prefix")" \
  > /dev/null
"$here/average-merge.sh" "$params" "$jobs" "$prefix"
