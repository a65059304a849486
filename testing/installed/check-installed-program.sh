#!/usr/bin/env bash
# Installs the build tree under a fresh prefix and starts the installed program
# from another folder on a virtual display, until its main window is up.
# Usage: check-installed-program.sh <build dir> [flash library probe]
# With the probe, factory programming's library lookup and link run from the installed program's folder.
set -euo pipefail
build=$1
probe=${2:-}
for tool in xvfb-run xwininfo desktop-file-validate; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (tools/setup installs it)"; exit 1; }
done
prefix=$(mktemp -d)
home=$(mktemp -d)
trap 'rm -rf "$prefix" "$home"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

for file in bin/korvane share/applications/korvane.desktop; do
  [ -e "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
desktop-file-validate "$prefix/share/applications/korvane.desktop"

# Each PNG icon is as large as the folder it lies in says (its width and height after the signature).
icons=$prefix/share/icons/hicolor
for size in 32 48; do
  icon=$icons/${size}x${size}/apps/korvane.png
  [ -e "$icon" ] || { echo "not installed: $icon"; exit 1; }
  read -r width height < <(od -An -tu4 --endian=big -j16 -N8 "$icon")
  [ "$width" = "$size" ] && [ "$height" = "$size" ] ||
    { echo "$icon is ${width}x${height}, not ${size}x${size}"; exit 1; }
done
grep -q '<svg' "$icons/scalable/apps/korvane.svg" 2>/dev/null ||
  { echo "no scalable icon in $icons/scalable/apps"; exit 1; }
program=$(readlink -f "$prefix/bin/korvane")
folder=$(dirname "$program")
for file in kvfact.ini KVHelp21/topics.map resources/app.menu libkvflashupdate.so \
    "Backup Templates/CDBU_21.dat" "Backup Templates/MoveMakerBU.dat"; do
  [ -e "$folder/$file" ] || { echo "not beside the program: $file"; exit 1; }
done
# Factory programming looks for its library beside the program and links to it by this entry point.
nm -D --defined-only "$folder/libkvflashupdate.so" | grep -qw PRG_GetInterface ||
  { echo "the flash update library beside the program has no PRG_GetInterface"; exit 1; }
if [ -n "$probe" ]; then
  "$probe" "$prefix/bin/korvane" || { echo "factory programming cannot link its library from the install"; exit 1; }
fi

# A release build installs no debug information; one configured with it asked for it.
if grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build/CMakeCache.txt"; then
  for file in "$program" "$folder"/*.so "$prefix"/lib*/*.so.*; do
    [ -L "$file" ] && continue
    if readelf -S --wide "$file" | grep -q '\.debug_info'; then
      echo "debug information in a release install: $file"; exit 1
    fi
  done
fi

# Nothing may lead the program back to the build or source tree.
unset KORVANE_SOURCE_DIR KORVANE_RESOURCES QT_QPA_PLATFORM LD_LIBRARY_PATH
export KORVANE_HOME=$home
cd "$home"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  "$1" > "$2/korvane.out" 2>&1 &
  pid=$!
  for ((tick = 0; tick < 300; ++tick)); do
    # The main frame: a top-level window titled "Korvane" at its full size.
    if xwininfo -root -children 2>/dev/null | grep -E "\"Korvane\": .* ([6-9][0-9]{2}|[0-9]{4,})x[0-9]+"; then
      kill "$pid"
      exit 0
    fi
    kill -0 "$pid" 2>/dev/null || { echo "the installed program ended:"; cat "$2/korvane.out"; exit 1; }
    sleep 0.1
  done
  echo "no main window within 30 s:"; xwininfo -root -children; cat "$2/korvane.out"
  kill "$pid"
  exit 1' check "$prefix/bin/korvane" "$home"
