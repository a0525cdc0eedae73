#!/usr/bin/env bash
# Installs what is missing, builds, prepares the demo database on first run and
# starts the application.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh --target mdfe mdfe-damdfe
build_dir=${MDFE_BUILD_DIR:-build}
if [ -x scripts/prepare-demo.sh ]; then
  scripts/prepare-demo.sh "$build_dir"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: starting under Xvfb." >&2
  exec xvfb-run -a "$build_dir/bin/mdfe" "$@"
fi
exec "$build_dir/bin/mdfe" "$@"
