# Sound servers of the bench's own, as Debian 12 installs them, each with a 48 kHz null sink
# "bench" as its default sink, started and stopped by the bench in a folder of their own (their
# XDG_RUNTIME_DIR and PULSE_SERVER), so that no desktop's server is touched; and a recording of
# the sink's monitor, every piece stamped as it arrives. Sourced after common.sh.
#   pulseaudio: the PulseAudio daemon alone (no default script: the native protocol and the sink)
#   pipewire:   pipewire, pipewire-pulse and wireplumber on a D-Bus session bus of their own,
#               the sink made through pipewire-pulse as a desktop's pactl would
sound_servers=(pulseaudio pipewire)
server_kind=""
server_pids=()

# server_start KIND: sets server_env (the environment a client of it needs) and server_pids
# (the processes whose CPU is the server's).
server_start() {
  local kind=$1 dir=$work/server-$1
  rm -rf "$dir"
  mkdir -m 700 -p "$dir"
  server_kind=$kind
  server_env=(XDG_RUNTIME_DIR="$dir" HOME="$dir" PULSE_SERVER="unix:$dir/pulse/native")
  server_pids=()
  case $kind in
    pulseaudio)
      env "${server_env[@]}" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
        --load=module-native-protocol-unix --load="module-null-sink sink_name=bench rate=48000" \
        >"$dir/log.txt" 2>&1 &
      server_pids=($!)
      ;;
    pipewire)
      dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$dir/bus" 4>"$dir/bus.pid"
      server_env+=(DBUS_SESSION_BUS_ADDRESS="$(cat "$dir/bus")")
      local program
      for program in pipewire pipewire-pulse wireplumber; do
        env "${server_env[@]}" "$program" >"$dir/$program.txt" 2>&1 &
        server_pids+=($!)
      done
      ;;
  esac
  local _
  for _ in $(seq 50); do
    env "${server_env[@]}" pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  if [ "$kind" = pipewire ]; then
    env "${server_env[@]}" pactl load-module module-null-sink sink_name=bench >/dev/null
    env "${server_env[@]}" pactl set-default-sink bench
    # wireplumber links a new stream to the default sink once it has seen the sink.
    sleep 1
  fi
  env "${server_env[@]}" pactl list short sinks | grep -q bench ||
    { echo "sound server $kind: no null sink" >&2; exit 1; }
}

server_stop() {
  kill "${server_pids[@]}" 2>/dev/null || true
  wait "${server_pids[@]}" 2>/dev/null || true
  if [ -f "$work/server-$server_kind/bus.pid" ]; then
    kill "$(cat "$work/server-$server_kind/bus.pid")" 2>/dev/null || true
  fi
  server_pids=()
}

# CPU ticks (user + system) of processes so far, together.
ticks() {
  local pid total=0
  for pid in "$@"; do
    total=$((total + $(awk '{print $14 + $15}' "/proc/$pid/stat")))
  done
  echo "$total"
}

# monitor_start RAW STAMPS: records the sink's monitor (its first channel, 16-bit at 48 kHz) into RAW, and
# writes "seconds bytes" to STAMPS for each piece as it arrives. Each recorder gets a piece each
# time the sink plays (PulseAudio's server sends what its monitor has at once; PipeWire's
# gets one piece a cycle of the graph), and asks for a latency longer than any stream's: a
# monitor's latency is the sink's too, and a short one would shorten the period of the
# streams it measures.
monitor_start() {
  local raw=$1 stamps=$2
  local pipe=$work/monitor.au
  rm -f "$pipe"
  mkfifo "$pipe"
  python3 "$bench/monitor_stamps.py" "$pipe" "$raw" "$stamps" &
  monitor_pids=($!)
  case $server_kind in
    pulseaudio)
      env "${server_env[@]}" parec -d bench.monitor --file-format=au --format=s16le --rate=48000 \
        --channels=2 --latency-msec=100 "$pipe" &
      ;;
    pipewire)
      env "${server_env[@]}" pw-record -P '{ stream.capture.sink = true }' --target bench \
        --format s16 --rate 48000 --channels 2 --latency 100ms "$pipe" &
      ;;
  esac
  monitor_pids+=($!)
  sleep 0.5
}

monitor_stop() {
  kill "${monitor_pids[1]}" 2>/dev/null || true
  wait "${monitor_pids[@]}" 2>/dev/null || true
}
