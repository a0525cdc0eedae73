#!/usr/bin/env bash
# Installs what is missing, builds, prepares the demo database on first run and
# starts the application. On the demo database it also starts the authority
# stand-in (a simulation in homologation) for the run and stops it when the
# program ends.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh --target mdfe mdfe-damdfe authority-standin
build_dir=${MDFE_BUILD_DIR:-build}
if [ -x scripts/prepare-demo.sh ]; then
  scripts/prepare-demo.sh "$build_dir"
fi
# shellcheck disable=SC1091
source scripts/demo-authority.sh
# shellcheck disable=SC1091
source scripts/run-program.sh
run_program "$build_dir" "$@"
