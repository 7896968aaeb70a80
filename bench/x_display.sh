# An X server of the bench's own (Xvfb), which picks a free display number itself and says
# which. Sourced after common.sh.

# display_start [COMMAND PREFIX...]: sets display and xvfb (its process).
display_start() {
  rm -f "$work/display"
  "$@" Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  local _
  for _ in $(seq 50); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
  display=:$(cat "$work/display")
}

display_stop() {
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  xvfb=""
}
