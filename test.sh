#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
#
# Under CI=true nothing the run provides may be missing: without the
# Firebird server or the virtual display the run stops here, a test that
# misses a piece the run provides (pdftotext, zbarimg, xdotool, the CUPS
# scheduler...) fails instead of skipping, and any skipped test that
# tests/skips-allowed.txt does not name (with what the machine cannot give)
# fails the run.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
build_dir=${MDFE_BUILD_DIR:-build}
ci=false
if [ "${CI:-}" = "true" ]; then
  ci=true
fi

# Every skipped test of the run, one line each (written by the tests' shared
# main).
MDFE_SKIP_LOG=$(mktemp "${TMPDIR:-/tmp}/mdfe-skips.XXXXXX")
export MDFE_SKIP_LOG
allowed_skips="$PWD/tests/skips-allowed.txt"

cleanup() {
  if declare -F fb_server_stop >/dev/null; then fb_server_stop; fi
  if declare -F x11_display_stop >/dev/null; then x11_display_stop; fi
  rm -f "$MDFE_SKIP_LOG"
}
trap cleanup EXIT

# Tests of the server path need a Firebird server on loopback; the script
# starts one for the run and stops it when the run ends.
if [ -x scripts/firebird-server.sh ]; then
  # shellcheck disable=SC1091
  source scripts/firebird-server.sh
  fb_server_start
  if $ci && [ -z "${MDFE_FB_SERVER:-}" ]; then
    echo "CI needs the Firebird server for the server tests (see the firebird-server lines above)" >&2
    exit 1
  fi
fi
# The real-window tests (label x11) run on a virtual X display with a window
# manager, started here for the run.
if [ -x scripts/x11-display.sh ]; then
  # shellcheck disable=SC1091
  source scripts/x11-display.sh
  x11_display_start
  if $ci && [ -z "${MDFE_X11_DISPLAY:-}" ]; then
    echo "CI needs the virtual X display for the real-window tests" >&2
    exit 1
  fi
fi

# The reason tests/skips-allowed.txt gives for a skipped test, or nothing.
allowed_reason() {
  local program="$1" test="$2" p t reason
  [ -r "$allowed_skips" ] || return 0
  while read -r p t reason; do
    case "$p" in '' | '#'*) continue ;; esac
    # shellcheck disable=SC2053
    if [[ $program == $p && $test == $t ]]; then
      echo "$reason"
      return 0
    fi
  done <"$allowed_skips"
}

# Lists the skipped tests; under CI, false when one is not allowed.
report_skips() {
  [ -s "$MDFE_SKIP_LOG" ] || return 0
  local program test reason allowed unexpected=0
  echo "Skipped tests:"
  while IFS=$'\t' read -r program test reason; do
    allowed=$(allowed_reason "$program" "$test")
    if [ -n "$allowed" ]; then
      echo "  $program $test: $reason [the machine: $allowed]"
    else
      echo "  $program $test: $reason"
      unexpected=1
    fi
  done < <(sort -u "$MDFE_SKIP_LOG")
  if $ci && [ "$unexpected" -ne 0 ]; then
    echo "CI: a skipped test above is not in tests/skips-allowed.txt; the run fails" >&2
    return 1
  fi
  return 0
}

cd "$build_dir"
# The real-window tests wait on a display, a window manager and typed input:
# they run after the others, one at a time, on an otherwise quiet machine.
status=0
ctest --output-on-failure -j "${MDFE_JOBS:-$(nproc)}" --timeout 600 -LE x11 "$@" || status=$?
ctest --output-on-failure --timeout 600 -L x11 --no-tests=ignore "$@" || status=$?
report_skips || status=1
exit "$status"
