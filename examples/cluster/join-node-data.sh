#!/usr/bin/env bash
# Joins the node data files that t jobs wrote with
# -output-network-node-data-job i t into one file per kind: the header once
# (only job 1 writes it) and the individuals in job order, which is
# individual order.
#   join-node-data.sh PIECE_PREFIX JOBS OUTPUT_PREFIX
# Job i's files are PIECE_PREFIX.<i>-discrete.dat, PIECE_PREFIX.<i>-cts.dat,
# PIECE_PREFIX.<i>-SNPs-discrete.dat and PIECE_PREFIX.<i>-SNPs-cts.dat; the
# joined ones OUTPUT_PREFIX-discrete.dat and so on. A kind that job 1 did
# not write is skipped; a kind that job 1 wrote but another job did not is
# an error (the pieces would not cover every individual).
set -euo pipefail

if [[ $# -ne 3 || ! $2 =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: join-node-data.sh PIECE_PREFIX JOBS OUTPUT_PREFIX" >&2
  exit 1
fi
pieces=$1 jobs=$2 out=$3

joined=0
for kind in discrete cts SNPs-discrete SNPs-cts; do
  [[ -f $pieces.1-$kind.dat ]] || continue
  files=()
  for ((i = 1; i <= jobs; i++)); do
    file=$pieces.$i-$kind.dat
    if [[ ! -f $file ]]; then
      echo "join-node-data.sh: $file is missing" >&2
      exit 1
    fi
    files+=("$file")
  done
  cat "${files[@]}" > "$out-$kind.dat.part"
  mv "$out-$kind.dat.part" "$out-$kind.dat"
  joined=$((joined + 1))
done
if ((joined == 0)); then
  echo "join-node-data.sh: no node data files $pieces.1-*.dat" >&2
  exit 1
fi
