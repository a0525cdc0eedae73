#!/usr/bin/env bash
# shellcheck shell=bash
# Sourced by ./test.sh: x11_display_start gives the real-window tests (label
# x11) a virtual X display with a small window manager, x11_display_stop ends
# both. Focus, activation, typed input and the wheel behave there as on a
# clerk's desktop, which the offscreen platform of the other GUI tests hides.
#
# The window manager runs with a home folder of its own in a temporary
# folder (removed by x11_display_stop): it writes its log and session files
# there instead of into the caller's, and reads no configuration of the
# caller's.
#
# On success the tests find MDFE_X11_DISPLAY (":<n>"). Without Xvfb,
# openbox or xdotool nothing is exported, a message says why, and the x11
# tests skip (./test.sh under CI=true stops instead).
#
# Can also be run directly: x11-display.sh start|stop (state kept in
# $MDFE_X11_STATE, default $TMPDIR/mdfe-x11-display.state).

_x11_xvfb_pid=""
_x11_wm_pid=""
_x11_dir=""

_x11_log() {
  echo "x11-display: $*" >&2
}

x11_display_start() {
  unset MDFE_X11_DISPLAY
  local p
  for p in Xvfb openbox xdotool; do
    if ! command -v "$p" >/dev/null 2>&1; then
      _x11_log "$p is not installed; no display for the real-window tests"
      return 0
    fi
  done
  # Xvfb picks a free display itself and writes its number to the pipe.
  local fifo
  _x11_dir=$(mktemp -d "${TMPDIR:-/tmp}/mdfe-x11.XXXXXX")
  fifo="$_x11_dir/displayfd"
  mkfifo "$fifo"
  mkdir "$_x11_dir/home"
  Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 </dev/null &
  _x11_xvfb_pid=$!
  disown "$_x11_xvfb_pid" 2>/dev/null || true
  local n=""
  read -r -t 20 n <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$n" ]; then
    _x11_log "Xvfb did not start; no display for the real-window tests"
    x11_display_stop
    return 0
  fi
  env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME \
    HOME="$_x11_dir/home" DISPLAY=":$n" openbox >/dev/null 2>&1 </dev/null &
  _x11_wm_pid=$!
  disown "$_x11_wm_pid" 2>/dev/null || true
  # The window manager is ready once it owns the screen's selection.
  local i
  for i in $(seq 1 50); do
    if DISPLAY=":$n" xdotool getactivewindow >/dev/null 2>&1 \
       || DISPLAY=":$n" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
      break
    fi
    sleep 0.1
  done
  export MDFE_X11_DISPLAY=":$n"
  _x11_log "display :$n (Xvfb $_x11_xvfb_pid, openbox $_x11_wm_pid)"
  return 0
}

# Waits (a few seconds at most) for both to end, so that the window
# manager's home folder goes after its last write and the X server's socket
# is gone when this returns.
x11_display_stop() {
  local pid
  for pid in "$_x11_wm_pid" "$_x11_xvfb_pid"; do
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
    fi
  done
  if [ -n "$_x11_dir" ]; then
    rm -rf "$_x11_dir"
  fi
  _x11_wm_pid=""
  _x11_xvfb_pid=""
  _x11_dir=""
  unset MDFE_X11_DISPLAY
  return 0
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  state="${MDFE_X11_STATE:-${TMPDIR:-/tmp}/mdfe-x11-display.state}"
  case "${1:-}" in
  start)
    x11_display_start
    if [ -n "${MDFE_X11_DISPLAY:-}" ]; then
      printf '%s\n%s\n%s\n' "$_x11_xvfb_pid" "$_x11_wm_pid" "$_x11_dir" >"$state"
      echo "export MDFE_X11_DISPLAY=$MDFE_X11_DISPLAY"
    fi
    ;;
  stop)
    if [ -r "$state" ]; then
      _x11_xvfb_pid=$(sed -n 1p "$state")
      _x11_wm_pid=$(sed -n 2p "$state")
      _x11_dir=$(sed -n 3p "$state")
      x11_display_stop
      rm -f "$state"
    fi
    ;;
  *)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
  esac
fi
