#!/usr/bin/env bash
# Starts Korvane for the first time (fresh settings) on virtual screens of the
# sizes given, each with a window manager that frames its windows, and checks
# that the main window's frame, title bar included, lies wholly on the screen.
# Needs Xvfb, openbox, xdotool, xprop, xwininfo and xdpyinfo. Usage:
#   testing/screen/check-main-window-on-screen.sh [program] [WxH ...]
# (default: build/default/bin/korvane at 1366x768 and 1024x768). Exit 0 when
# every size passed.
set -uo pipefail
cd "$(dirname "$0")/../.."
program=${1:-build/default/bin/korvane}
shift || true
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(1366x768 1024x768)
for tool in Xvfb openbox xdotool xprop xwininfo xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "needs $tool"; exit 2; }
done

failed=0
display=97
for size in "${sizes[@]}"; do
  width=${size%x*} height=${size#*x}
  home=$(mktemp -d)
  Xvfb ":$display" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do xdpyinfo -display ":$display" >/dev/null 2>&1 && break; sleep 0.1; done
  DISPLAY=":$display" openbox >/dev/null 2>&1 &
  wm=$!
  sleep 1
  DISPLAY=":$display" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    "$program" >"$home/korvane.out" 2>&1 &
  korvane=$!
  window=""
  for _ in $(seq 300); do
    window=$(DISPLAY=":$display" xdotool search --onlyvisible --name '^Korvane' 2>/dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    echo "$size: no main window within 30 s"; failed=1
  else
    sleep 1  # let the window manager place and frame it
    # xwininfo reads the inner area's place on the root window (xdotool adds the frame to it).
    X=$(DISPLAY=":$display" xwininfo -id "$window" | sed -n 's/.*Absolute upper-left X: *//p')
    Y=$(DISPLAY=":$display" xwininfo -id "$window" | sed -n 's/.*Absolute upper-left Y: *//p')
    WIDTH=$(DISPLAY=":$display" xwininfo -id "$window" | sed -n 's/^ *Width: *//p')
    HEIGHT=$(DISPLAY=":$display" xwininfo -id "$window" | sed -n 's/^ *Height: *//p')
    # Left, right, top, bottom of the frame around the inner area.
    read -r l r t b < <(DISPLAY=":$display" xprop -id "$window" _NET_FRAME_EXTENTS |
                          sed -n 's/.*= *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\).*/\1 \2 \3 \4/p')
    l=${l:-0} r=${r:-0} t=${t:-0} b=${b:-0}
    left=$((X - l)) top=$((Y - t)) right=$((X + WIDTH + r)) bottom=$((Y + HEIGHT + b))
    verdict=pass
    if [ "$left" -lt 0 ] || [ "$top" -lt 0 ] || [ "$right" -gt "$width" ] || [ "$bottom" -gt "$height" ]; then
      verdict=FAIL; failed=1
    fi
    echo "$size: frame $left,$top to $right,$bottom (inner ${WIDTH}x${HEIGHT} at $X,$Y, title bar $t px): $verdict"
  fi
  kill "$korvane" "$wm" "$xvfb" 2>/dev/null
  wait "$korvane" "$wm" "$xvfb" 2>/dev/null
  rm -rf "$home"
done
exit $failed
