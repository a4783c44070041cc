#!/usr/bin/env bash
# Installs the Debian packages the build needs, when they are missing, and
# exits non-zero when any of them cannot be installed.
#   scripts/install-deps.sh            build and test packages
#   scripts/install-deps.sh --interop  also the peer programs the interop tests run against
#   scripts/install-deps.sh --cluster  also a SLURM scheduler for the one-node test cluster
# The groups can be combined.
set -euo pipefail

packages=(cmake g++ make libgtest-dev libbenchmark-dev libboost-math-dev)
for group in "$@"; do
  case "$group" in
    --interop) packages+=(plink1.9 r-base-core r-cran-igraph r-cran-deal parallel) ;;
    --cluster) packages+=(slurm-wlm munge) ;;
    *) echo "install-deps.sh: unknown option $group (use --interop or --cluster)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  sudo=()
else
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq || true
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
