#!/usr/bin/env bash
# Installs what is missing, builds and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
if [[ -x build/default/ui/aerostep ]]; then
  exec build/default/ui/aerostep "$@"
fi
exec build/default/tools/batch/aerostep-batch "$@"
