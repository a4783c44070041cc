#!/usr/bin/env bash
# Installs the Debian packages the build needs, when they are missing.
#   scripts/install-deps.sh            build and test packages
#   scripts/install-deps.sh --interop  also the peer programs the interop tests run against
set -euo pipefail

packages=(cmake g++ make libgtest-dev libbenchmark-dev libboost-math-dev)
if [[ "${1:-}" == "--interop" ]]; then
  packages+=(plink1.9 r-base-core r-cran-igraph r-cran-deal)
fi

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
