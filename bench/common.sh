# Shared by the bench commands: the build folder, a scratch folder, and timing helpers.
#   BUILD: the build folder (first argument of each command, default build)
bench=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:-build}
fmnoise=$build/src/fmnoise
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# CPU seconds (user + system) of a command, best of N runs.
best_cpu() {
  local runs=$1; shift
  local best=""
  for ((i = 0; i < runs; i++)); do
    local t
    /usr/bin/time -f "%U %S" -o "$work/time" "$@" >/dev/null 2>&1
    t=$(tail -1 "$work/time" | awk '{print $1 + $2}')
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN{exit !(a < b)}'; then best=$t; fi
  done
  echo "$best"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.3f", a / b}'; }
