# Sourced by the scripts that run the Windows programs with no display:
#   wine_session BUILD_DIR
# One Wine prefix inside the build folder (BUILD_DIR/wine) and one
# wineserver for the whole script, stopped when it exits. Exports WINE, the
# 64-bit loader itself: the wrapper looks for a 32-bit Wine we do not need.
wine_session() {
  export WINEPREFIX=$1/wine WINEDEBUG=-all WINEARCH=win64
  export WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY WAYLAND_DISPLAY
  WINE=$(command -v wine64 || { [ -x /usr/lib/wine/wine64 ] && echo /usr/lib/wine/wine64; } || echo wine)
  export WINE
  mkdir -p "$WINEPREFIX"
  [ -f "$WINEPREFIX/system.reg" ] || echo "== creating the Wine prefix"
  # The server and Wine's own services (started with the first program) are
  # brought up with no pipe of ours: started by a test program they would
  # inherit the pipe its output goes through and keep it open.
  wineserver -p </dev/null >/dev/null 2>&1 || true  # one already running is reused
  trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
  "$WINE" wineboot </dev/null >/dev/null 2>&1 || true
}

# Sourced likewise by the tests that show windows:
#   x_session WORK
# An X server of the script's own (Xvfb, on a display it picks itself,
# kept across the programs' connections), which DISPLAY then names. When
# the script exits, the Wine server of its WINEPREFIX and the X server
# are stopped and WORK is removed (kept with KEEP_WORK=1).
x_session() {
  x_work=$1
  exec 3>"$x_work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$x_work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  trap 'wineserver -k </dev/null >/dev/null 2>&1 || true; kill "$xvfb_pid" 2>/dev/null || true
        [ -n "${KEEP_WORK:-}" ] || rm -rf "$x_work"' EXIT
  for _ in $(seq 200); do [ -s "$x_work/display" ] && break; sleep 0.05; done
  export DISPLAY=:$(head -1 "$x_work/display")
}
