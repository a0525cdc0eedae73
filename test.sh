#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
#
# Under CI=true nothing the run provides may be missing: without the
# Firebird server or the virtual display the run stops here, a test that
# misses a piece the run provides (pdftotext, zbarimg, xdotool, the CUPS
# scheduler...) fails instead of skipping, and the run fails on any skipped
# test that tests/skips-allowed.txt does not name, or names with a condition
# of the machine that does not hold here, and on anything the run left in
# its home folder, its temporary folder or the database engines' lock folder
# (see "What the run leaves" below). A run that executes no test fails,
# under CI or not; under CI so do the ctest options that would run none or
# pass a failing test (scripts/ci-ctest-options.sh), refused at once with
# exit code 2.
set -euo pipefail
cd "$(dirname "$0")"
ci=false
if [ "${CI:-}" = "true" ]; then
  ci=true
fi

if $ci; then
  # shellcheck source=scripts/ci-ctest-options.sh
  source scripts/ci-ctest-options.sh
  refused=$(ci_refused_ctest_argument "$@")
  if [ -n "$refused" ]; then
    echo "CI=true: ./test.sh refuses $refused. Under CI it takes only the ctest options" \
      "that choose the tests (-R, -E, -L, -LE, -I, -U), say more or less (-V, -VV, -Q," \
      "--output-on-failure, --progress, -O, --output-junit, --max-width, --test-output-*," \
      "--no-label-summary, --no-subproject-summary, --debug) or schedule them (-j," \
      "--schedule-random, --stop-on-failure, --repeat until-fail:<n>)." >&2
    exit 2
  fi
fi

# Under CI every test runs as written, whatever the caller's environment
# says: GoogleTest's own variables (filter, shards, repeat count, disabled
# tests, fail-fast...) and the one that turns a comparison with the expected
# files into rewriting them go. Arguments (-R ...) still choose a part.
if $ci; then
  for variable in $(compgen -e); do
    case "$variable" in GTEST_* | TESTBRIDGE_*) unset "$variable" ;; esac
  done
  unset MDFE_UPDATE_GOLDEN
fi

# The database engines write their lock files into /tmp/firebird unless
# told otherwise, and so do other programs' engines at the same time:
# nothing there tells the run's files from theirs. So the run goes, where
# it can (as root), into a mount namespace of its own, re-executing itself
# there; in it /tmp/firebird is an empty folder of the run's, checked as the
# home and temporary folders are. Nothing else differs in it.
own_mounts=false
if [ "${MDFE_TEST_OWN_MOUNTS:-}" = "$$" ]; then
  own_mounts=true
elif unshare --mount --propagation private true 2>/dev/null; then
  # exec keeps the process id: only the re-executed script matches it.
  export MDFE_TEST_OWN_MOUNTS=$$
  exec unshare --mount --propagation private "$BASH" "$PWD/${0##*/}" "$@"
fi
unset MDFE_TEST_OWN_MOUNTS

# What the run leaves. Other programs of the same user (builds, other test
# runs, the desktop) write into the caller's home and temporary folders
# while the tests run, and nothing tells their files from the run's: a
# before/after listing of those folders would blame the run for them. So
# the run keeps out of them and is checked where it is alone:
# - everything runs with TMPDIR set to a temporary folder of the run's own,
#   which must be empty when the run ends (report_left);
# - after the build, everything (the server, the display, the tests) runs
#   with HOME set to an empty folder of the run's own, checked the same way;
#   the build keeps the caller's home for the compiler cache;
# - the one piece that writes into /tmp whatever TMPDIR says, the X server,
#   is checked where only it can have written: its display's socket
#   (report_display); the database engines, which write into /tmp/firebird
#   whatever TMPDIR says, are given a lock folder of the run's own, and an
#   engine that was not told of it writes into the run's own /tmp/firebird
#   (the mount namespace above), which must be empty when the run ends.
caller_tmp=${TMPDIR:-/tmp}
run_dir=""
engines_mounted=false
# Set before the run folder exists: whatever stops the run from here on
# removes it.
cleanup() {
  if declare -F fb_server_stop >/dev/null; then fb_server_stop; fi
  if declare -F x11_display_stop >/dev/null; then x11_display_stop; fi
  if $engines_mounted; then umount /tmp/firebird 2>/dev/null || umount -l /tmp/firebird || true; fi
  if [ -n "$run_dir" ]; then rm -rf "$run_dir" || true; fi
}
trap cleanup EXIT
run_dir=$(mktemp -d "$caller_tmp/mdfe-test-run.XXXXXX")
run_tmp="$run_dir/tmp"
run_home="$run_dir/home"
mkdir "$run_tmp" "$run_home"
export TMPDIR="$run_tmp"
# The database engines (embedded in the tests and the run's server) keep a
# lock and shared-memory file per database in /tmp/firebird whatever TMPDIR
# says, and never remove them: the run's go to a folder of its own, removed
# with it, as runtime files are.
export FIREBIRD_LOCK="$run_dir/firebird-lock"
mkdir "$FIREBIRD_LOCK"
engines_default="$run_dir/tmp-firebird"
if $own_mounts; then
  mkdir "$engines_default"
  # Made, if no engine made it yet, as an engine run by root makes it; it
  # stays, as it would after any engine.
  if mkdir -m 0770 /tmp/firebird 2>/dev/null; then
    chown firebird:firebird /tmp/firebird 2>/dev/null || true
  fi
  mount --bind "$engines_default" /tmp/firebird
  engines_mounted=true
elif $ci; then
  # A CI machine runs nothing but the run: what appears in /tmp/firebird
  # while it runs is the run's.
  echo "test.sh: no mount namespace of its own (unshare --mount needs root): /tmp/firebird is compared before and after the run" >&2
  engines_before="$run_dir/tmp-firebird-before"
  find /tmp/firebird -mindepth 1 -maxdepth 1 -printf '%P\n' 2>/dev/null | sort >"$engines_before" || true
else
  echo "test.sh: no mount namespace of its own (unshare --mount needs root): what the database engines leave in /tmp/firebird is not checked" >&2
fi

# Every skipped test of the run, one line each (written by the tests' shared
# main; a skip it cannot write fails its program).
MDFE_SKIP_LOG="$run_dir/skips"
: >"$MDFE_SKIP_LOG"
export MDFE_SKIP_LOG
allowed_skips="$PWD/tests/skips-allowed.txt"

scripts/deps.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
# The folder scripts/build.sh has just built: a developer's sanitizer build
# (MDFE_SANITIZE, which CI refuses) goes to build-asan.
if [ -n "${MDFE_SANITIZE:-}" ] && [ "$MDFE_SANITIZE" != 0 ]; then
  build_dir=${MDFE_BUILD_DIR:-build-asan}
else
  build_dir=${MDFE_BUILD_DIR:-build}
fi

# From here on the run's own home folder, and no user folders of the
# caller's through XDG variables either (each test program makes its own).
export HOME="$run_home"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME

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
display_number=""
if [ -x scripts/x11-display.sh ]; then
  # shellcheck disable=SC1091
  source scripts/x11-display.sh
  x11_display_start
  if $ci && [ -z "${MDFE_X11_DISPLAY:-}" ]; then
    echo "CI needs the virtual X display for the real-window tests" >&2
    exit 1
  fi
  if [ -n "${MDFE_X11_DISPLAY:-}" ]; then
    display_number=${MDFE_X11_DISPLAY#:}
  fi
fi

# The condition and the reason tests/skips-allowed.txt gives for a skipped
# test ("<condition> <reason>"), or nothing. Names match exactly.
allowed_entry() {
  local program="$1" test="$2" p t condition reason
  [ -r "$allowed_skips" ] || return 0
  while read -r p t condition reason; do
    case "$p" in '' | '#'*) continue ;; esac
    if [ "$program" = "$p" ] && [ "$test" = "$t" ]; then
      echo "$condition $reason"
      return 0
    fi
  done <"$allowed_skips"
}

# Checks on this machine, here and now rather than on the test's word, the
# condition under which tests/skips-allowed.txt allows a skip. Prints why it
# does not hold; nothing when it holds.
condition_broken() {
  case "$1" in
  no-tmpfs-mount)
    # The skipping tests mount a small tmpfs; so does this check.
    local probe
    probe=$(mktemp -d "$run_dir/mount-probe.XXXXXX")
    if mount -t tmpfs -o size=16k tmpfs "$probe" >/dev/null 2>&1; then
      umount "$probe" 2>/dev/null || umount -l "$probe" 2>/dev/null || true
      echo "a tmpfs can be mounted here"
    fi
    rmdir "$probe" 2>/dev/null || true
    ;;
  no-second-fs)
    if [ -d /dev/shm ] && [ -w /dev/shm ] \
       && [ "$(stat -c %d /dev/shm)" != "$(stat -c %d "$run_tmp")" ]; then
      echo "/dev/shm is a writable folder on another file system than the temporary folder"
    fi
    ;;
  no-icmp-datagram)
    # The kernel opens ICMP datagram sockets to the groups in this range.
    # A range that cannot be read shows no refusal.
    local range=/proc/sys/net/ipv4/ping_group_range low="" high="" group
    read -r low high 2>/dev/null <"$range" || true
    if ! [[ "$low" =~ ^[0-9]+$ && "$high" =~ ^[0-9]+$ ]]; then
      echo "$range cannot be read"
      return 0
    fi
    for group in $(id -G); do
      if [ "$group" -ge "$low" ] && [ "$group" -le "$high" ]; then
        echo "net.ipv4.ping_group_range ($low $high) admits group $group of this user"
        return 0
      fi
    done
    ;;
  *)
    echo "\"$1\" is no condition that ./test.sh checks"
    ;;
  esac
}

# Lists the skipped tests; under CI, false when one is not allowed, or its
# condition does not hold here.
report_skips() {
  [ -s "$MDFE_SKIP_LOG" ] || return 0
  local program test reason entry broken unexpected=0
  echo "Skipped tests:"
  while IFS=$'\t' read -r program test reason; do
    entry=$(allowed_entry "$program" "$test")
    if [ -z "$entry" ]; then
      echo "  $program $test: $reason [not in tests/skips-allowed.txt]"
      unexpected=1
      continue
    fi
    broken=$(condition_broken "${entry%% *}")
    if [ -n "$broken" ]; then
      echo "  $program $test: $reason [allowed only when ${entry%% *}, but $broken]"
      unexpected=1
    else
      echo "  $program $test: $reason [the machine: ${entry#* }]"
    fi
  done < <(sort -u "$MDFE_SKIP_LOG")
  if $ci && [ "$unexpected" -ne 0 ]; then
    echo "CI: a skip above is not allowed on this machine (tests/skips-allowed.txt); the run fails" >&2
    return 1
  fi
  return 0
}

# Lists what the run left in one of its own folders; under CI, false when
# it left anything. Every test program keeps the user's folders
# (configuration, data, cache, state, runtime) in a temporary folder of its
# own (the tests' shared main), removed when it ends: a file in the home
# folder would have landed among the files of whoever runs the tests, such
# as the real program's saved layouts, and one in the temporary folder
# stays there for good.
report_left() {
  local what="$1" folder="$2" shown="${3:-$2}" left
  left=$(find "$folder" -mindepth 1 -printf '  %P\n' | sort)
  [ -n "$left" ] || return 0
  echo "The run left files in $what ($shown):"
  echo "$left"
  if $ci; then
    echo "CI: the run may leave nothing in $what; the run fails" >&2
    return 1
  fi
  echo "(a warning here; under CI=true the run fails)"
  return 0
}

# The X server makes its socket in /tmp whatever TMPDIR says (started with
# -displayfd it makes no lock file). Once the run's server has ended, a
# socket of its display that no server answers on is the one it left; a
# server answering there is another program's, which took the display
# number after it.
report_display() {
  [ -n "$display_number" ] || return 0
  local socket="/tmp/.X11-unix/X$display_number"
  [ -S "$socket" ] || return 0
  if DISPLAY=":$display_number" timeout 10 xdotool getmouselocation >/dev/null 2>&1; then
    return 0
  fi
  echo "The X server of the run (display :$display_number) left its socket: $socket"
  if $ci; then
    echo "CI: the run may leave nothing in /tmp; the run fails" >&2
    return 1
  fi
  echo "(a warning here; under CI=true the run fails)"
  return 0
}

cd "$build_dir"
# The real-window tests wait on a display, a window manager and typed input:
# they run after the others, one at a time, on an otherwise quiet machine.
# Each pass runs only when it has tests to run, and a run whose passes have
# none (a pattern or label that matches no test) fails: "No tests were
# found" is no pass. Inside a program, the shared main fails one that runs
# no test.
selected() {
  ctest -N "$@" | sed -n 's/^Total Tests: \([0-9][0-9]*\)$/\1/p'
}
others=$(selected -LE x11 "$@")
windows=$(selected -L x11 "$@")
status=0
if [ "${others:-0}" -eq 0 ] && [ "${windows:-0}" -eq 0 ]; then
  echo "No test matches the selection ($*): a run that executes no test fails" >&2
  status=1
fi
if [ "${others:-0}" -gt 0 ]; then
  ctest --output-on-failure -j "${MDFE_JOBS:-$(nproc)}" --timeout 600 -LE x11 --no-tests=error "$@" || status=$?
fi
if [ "${windows:-0}" -gt 0 ]; then
  ctest --output-on-failure --timeout 600 -L x11 --no-tests=error "$@" || status=$?
fi
# Stopped before the folders are looked at: what the server and the display
# leave counts too.
if declare -F fb_server_stop >/dev/null; then fb_server_stop; fi
if declare -F x11_display_stop >/dev/null; then x11_display_stop; fi
report_skips || status=1
report_left "its home folder" "$run_home" || status=1
report_left "its temporary folder" "$run_tmp" || status=1
if $own_mounts; then
  report_left "the database engines' lock folder when not told of FIREBIRD_LOCK" "$engines_default" /tmp/firebird || status=1
elif [ -n "${engines_before:-}" ]; then
  engines_new=$(find /tmp/firebird -mindepth 1 -maxdepth 1 -printf '%P\n' 2>/dev/null | sort | comm -13 "$engines_before" - | sed 's/^/  /')
  if [ -n "$engines_new" ]; then
    echo "The run left files in the database engines' lock folder when not told of FIREBIRD_LOCK (/tmp/firebird):"
    echo "$engines_new"
    echo "CI: the run may leave nothing in /tmp/firebird; the run fails" >&2
    status=1
  fi
fi
report_display || status=1
exit "$status"
