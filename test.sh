#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
build_dir=${MDFE_BUILD_DIR:-build}

cleanup() {
  if declare -F fb_server_stop >/dev/null; then fb_server_stop; fi
  if declare -F x11_display_stop >/dev/null; then x11_display_stop; fi
}
trap cleanup EXIT

# Tests of the server path need a Firebird server on loopback; the script
# starts one for the run and stops it when the run ends.
if [ -x scripts/firebird-server.sh ]; then
  # shellcheck disable=SC1091
  source scripts/firebird-server.sh
  fb_server_start
fi
# The real-window tests (label x11) run on a virtual X display with a window
# manager, started here for the run.
if [ -x scripts/x11-display.sh ]; then
  # shellcheck disable=SC1091
  source scripts/x11-display.sh
  x11_display_start
  if [ "${CI:-}" = "true" ] && [ -z "${MDFE_X11_DISPLAY:-}" ]; then
    echo "CI needs the virtual X display for the real-window tests" >&2
    exit 1
  fi
fi
cd "$build_dir"
# The real-window tests wait on a display, a window manager and typed input:
# they run after the others, one at a time, on an otherwise quiet machine.
status=0
ctest --output-on-failure -j "${MDFE_JOBS:-$(nproc)}" --timeout 600 -LE x11 "$@" || status=$?
ctest --output-on-failure --timeout 600 -L x11 --no-tests=ignore "$@" || status=$?
exit "$status"
