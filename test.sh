#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
build_dir=${MDFE_BUILD_DIR:-build}

# Tests of the server path need a Firebird server on loopback; the script
# starts one for the run and stops it when the run ends.
if [ -x scripts/firebird-server.sh ]; then
  # shellcheck disable=SC1091
  source scripts/firebird-server.sh
  fb_server_start
  trap fb_server_stop EXIT
fi

cd "$build_dir"
ctest --output-on-failure -j "${MDFE_JOBS:-$(nproc)}" --timeout 600 "$@"
