# The same job under DOSBox (Debian's): bench/retrace.asm assembled with nasm and run as the
# only program, its sound through the SDL of DOSBox to the bench's sound server. DOSBox keeps its
# defaults (cycles, its mixer's 1024-sample blocks, 20 ms prebuffer) but for the mixer's and the
# OPL's rate, 48 kHz like the window's, so that the server resamples neither. Sourced after
# common.sh.

# dosbox_start DISPLAY: DOSBox running the program in a window on DISPLAY, through the sound
# server of server_env; sets dosbox_pid and dosbox_window.
dosbox_start() {
  local display=$1 dos=$work/dos
  if [ ! -f "$dos/RETRACE.COM" ]; then
    mkdir -p "$dos"
    nasm -f bin -o "$dos/RETRACE.COM" "$bench/retrace.asm"
    cat >"$dos/dosbox.conf" <<CONF
[sdl]
output=surface
[mixer]
rate=48000
[sblaster]
oplrate=48000
[autoexec]
mount c "$dos"
c:
RETRACE.COM
exit
CONF
  fi
  env "${server_env[@]}" DISPLAY="$display" SDL_AUDIODRIVER=pulse \
    dosbox -conf "$dos/dosbox.conf" >"$work/dosbox.txt" 2>&1 &
  dosbox_pid=$!
  dosbox_window=""
  local _
  for _ in $(seq 50); do
    dosbox_window=$(DISPLAY=$display xdotool search --name 'RETRACE' 2>/dev/null | head -1 || true)
    [ -n "$dosbox_window" ] && break
    sleep 0.1
  done
  [ -n "$dosbox_window" ] || { echo "dosbox: its window did not open" >&2; exit 1; }
  # SDL 1.2 takes keys from the focused window, not those sent to it.
  DISPLAY=$display xdotool windowfocus --sync "$dosbox_window"
}

dosbox_stop() {
  local display=$1
  DISPLAY=$display xdotool key q
  local _
  for _ in $(seq 30); do
    kill -0 "$dosbox_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$dosbox_pid" 2>/dev/null || true
  wait "$dosbox_pid" 2>/dev/null || true
}
