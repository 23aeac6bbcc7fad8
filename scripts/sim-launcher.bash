# Starts and stops vtr-device-sim for the scripts that flash a simulated controller (scripts/demo,
# scripts/flash-bench, tests/e2e/flash-full-image). Source it; it defines two functions and the
# variable sim_pid.
#
#   sim_start SIM LOG [unit options...]
#       Starts SIM on the bus $KELO_USB_SIM_DIR with its output in LOG ("-" keeps the caller's
#       streams) and returns once the simulator says every unit is on the bus. Fails, showing the
#       log, when the simulator exits first or is not ready within 30 seconds.
#   sim_stop
#       Ends the simulator started last (SIGTERM) and waits for it.

sim_pid=

sim_start() {
  local sim=$1 log=$2
  shift 2
  # The simulator writes "ready" into a pipe once every unit listens; when it ends before that,
  # its end of the pipe closes and the read below returns at once.
  local ready
  ready=$(mktemp -u "${TMPDIR:-/tmp}/vtr-sim-ready.XXXXXX")
  mkfifo -m 600 "$ready" || return 1
  if [ "$log" = - ]; then
    "$sim" --bus "$KELO_USB_SIM_DIR" --ready-fd 3 "$@" 3>"$ready" &
  else
    "$sim" --bus "$KELO_USB_SIM_DIR" --ready-fd 3 "$@" 3>"$ready" >"$log" 2>&1 &
  fi
  sim_pid=$!
  local line=
  read -r -t 30 line <"$ready" || true
  rm -f "$ready"
  [ "$line" = ready ] && return 0

  echo "vtr-device-sim did not get ready:" >&2
  [ "$log" != - ] && [ -f "$log" ] && cat "$log" >&2
  sim_stop
  return 1
}

sim_stop() {
  [ -n "$sim_pid" ] || return 0
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  sim_pid=
}
