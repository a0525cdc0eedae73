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
trap demo_authority_stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
demo_authority_start "$build_dir"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: starting under Xvfb." >&2
  xvfb-run -a "$build_dir/bin/mdfe" "$@"
else
  "$build_dir/bin/mdfe" "$@"
fi
