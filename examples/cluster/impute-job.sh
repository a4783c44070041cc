#!/usr/bin/env bash
# One job of a split imputation: job i of t imputes its share of the
# individuals and writes them with -output-network-node-data-job i t.
#   impute-job.sh PARAMETER_FILE I JOBS OUTPUT_PREFIX
# PARAMETER_FILE loads the data (and the network, if any) and holds the
# imputation task with its settings (-impute-network-data ...). The job's
# node data files are OUTPUT_PREFIX.<i>-*.dat, its network file
# OUTPUT_PREFIX.<i>-network.dat, its log OUTPUT_PREFIX.<i>.log and its
# standard output OUTPUT_PREFIX.<i>.out.
# Environment: TARNWICK (the program; default tarnwick on the PATH), SEED
# (the run's seed, default 1: every job uses it, so a rerun repeats exactly).
set -euo pipefail

if [[ $# -ne 4 || ! $2 =~ ^[1-9][0-9]*$ || ! $3 =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: impute-job.sh PARAMETER_FILE I JOBS OUTPUT_PREFIX" >&2
  exit 1
fi
params=$1 i=$2 jobs=$3 out=$4

exec "${TARNWICK:-tarnwick}" -seed "${SEED:-1}" -log "$out.$i.log" "$params" \
  -impute-network-data-job "$i" "$jobs" \
  -output-network -output-network-file "$out.$i-network.dat" \
  -output-network-node-data-file-prefix "$out.$i" -output-network-node-data-job "$i" "$jobs" \
  > "$out.$i.out"
