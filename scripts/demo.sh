#!/usr/bin/env bash
# Installs, builds and runs the main job on a sample: the service provider
# loads every module of the modules directory and lists the service objects
# each one offers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release
exec build/release/bin/modlist build/release/modules
