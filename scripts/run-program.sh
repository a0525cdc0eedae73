#!/usr/bin/env bash
# shellcheck shell=bash
# Sourced by ./run.sh after scripts/demo-authority.sh: run_program BUILD_DIR
# [ARGS...] starts the authority stand-in for the demo, then the program
# (under xvfb-run when there is no display), and ends the script with the
# program's status once the stand-in is stopped.
#
# The program runs as a job of its own. The end signals the script gets
# (kill, Ctrl+C, a closed terminal: SIGTERM, SIGINT, SIGHUP) are passed on to
# it and the script waits for it to end, and for whatever else of its job
# (xvfb-run's display) to be gone: the program ends through its own
# shutdown, never left running without the script. A signal that comes
# before the program runs ends the script at once.
#
# Without XDG_RUNTIME_DIR (root's login on many systems) the program gets a
# runtime folder of its own for the run, so that Qt does not pick and
# announce one under /tmp.

_run_program_pid=""
_run_program_under_xvfb=""
_run_program_runtime=""

_run_program_cleanup() {
  demo_authority_stop
  if [ -n "$_run_program_runtime" ]; then
    rm -rf -- "$_run_program_runtime"
    _run_program_runtime=""
  fi
}

# _run_program_wait_job: waits until no process of the program's job is
# left (xvfb-run stops its display without waiting for it); what is still
# there after a few seconds is killed.
_run_program_wait_job() {
  local i
  for i in $(seq 1 50); do
    kill -0 -- "-$_run_program_pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -s KILL -- "-$_run_program_pid" 2>/dev/null || true
}

# _run_program_forward SIGNAL NUMBER
_run_program_forward() {
  local target
  if [ -z "$_run_program_pid" ]; then
    exit $((128 + $2))
  fi
  target=$_run_program_pid
  # Under xvfb-run the program is a child of xvfb-run, which would die of
  # the signal and leave it running. Before the program is there, the whole
  # job (xvfb-run, its Xvfb) gets the signal: a job's group is its pid.
  if [ -n "$_run_program_under_xvfb" ]; then
    target=$(pgrep -P "$_run_program_pid" -x mdfe | head -n 1 || true)
    [ -n "$target" ] || target=-$_run_program_pid
  fi
  kill -s "$1" -- "$target" 2>/dev/null || true
}

run_program() {
  local build_dir=$1 status=0
  shift
  trap _run_program_cleanup EXIT
  trap '_run_program_forward INT 2' INT
  trap '_run_program_forward TERM 15' TERM
  trap '_run_program_forward HUP 1' HUP
  demo_authority_start "$build_dir"
  if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    # mktemp makes it private (0700), as the runtime folder must be.
    _run_program_runtime=$(mktemp -d "${TMPDIR:-/tmp}/mdfe-runtime.XXXXXX")
    export XDG_RUNTIME_DIR=$_run_program_runtime
  fi
  # Job control for the start alone: a job started without it ignores
  # SIGINT, and the program keeps a signal ignored at its start ignored.
  set -m
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found: starting under Xvfb." >&2
    _run_program_under_xvfb=1
    xvfb-run -a "$build_dir/bin/mdfe" "$@" &
  else
    "$build_dir/bin/mdfe" "$@" &
  fi
  _run_program_pid=$!
  set +m
  # A trapped signal ends a wait early: wait again until the program is gone.
  while :; do
    if wait "$_run_program_pid"; then status=0; else status=$?; fi
    kill -0 "$_run_program_pid" 2>/dev/null || break
  done
  # A signal that cut the last wait short as the program ended: the shell
  # kept the program's own status.
  if [ "$status" -gt 128 ]; then
    local own=0
    wait "$_run_program_pid" 2>/dev/null || own=$?
    [ "$own" -eq 127 ] || status=$own
  fi
  _run_program_wait_job
  exit "$status"
}
