#!/usr/bin/env bash
# Installs the Debian 12 packages Aerostep needs to build, test and run.
# As root it uses apt-get directly, otherwise sudo; where neither can install,
# it names the missing packages and stops.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libgl-dev            # Qt 6 Widgets; Qt's CMake files need libgl-dev
  libgtest-dev libbenchmark-dev     # GoogleTest, Google Benchmark
  fonts-dejavu-core                 # text in pictures drawn off screen
  locales                           # tests read numbers under a Russian locale
  xvfb xauth                        # running the program without a display
  python3-vtk9 python3-jsonschema   # tests read the VTK files and check the JSON summary
  python3 parallel                  # aerostep-sweep (a Python script) and its GNU parallel engine
  slurmctld slurmd slurm-client munge  # a one-node Slurm the sweep tests start for themselves
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev  # movies (FFmpeg's libraries)
  ffmpeg                            # tests read the movies back with ffprobe
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    as_root=()
  elif command -v sudo >/dev/null 2>&1 && { sudo -n true 2>/dev/null || [[ -t 0 ]]; }; then
    as_root=(sudo)
  else
    echo "Missing packages (install them as root): ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}" >&2
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The Russian locale the locale-independence tests run under.
if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf8$'; then
  if [[ $(id -u) -eq 0 ]]; then
    sed -i 's/^# *\(ru_RU.UTF-8 UTF-8\)/\1/' /etc/locale.gen && locale-gen >/dev/null
  elif command -v sudo >/dev/null 2>&1; then
    sudo sed -i 's/^# *\(ru_RU.UTF-8 UTF-8\)/\1/' /etc/locale.gen && sudo locale-gen >/dev/null
  else
    echo "Note: locale ru_RU.UTF-8 is not generated; the tests that need it are skipped." >&2
  fi
fi
