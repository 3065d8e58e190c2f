# Sourced by the Windows scripts: a private wine for this run, on a private X server.
#   wine_session_start <folder> [NAME=value...]
#                                 fresh WINEPREFIX under <folder>, Xvfb on a free display; the
#                                 variables go into every Windows program's environment (wine
#                                 passes no QT_* variable of its own caller's)
#   wine_session_stop             ends wine (wineserver -k) and the X server; removes the prefix
#   wine_path <unix path>         the same path as Windows programs see it (Z:\...)
# Wine's window driver needs an X server even for Qt's offscreen platform (Qt makes a message
# window), and wine must not start before that server accepts connections.

WINE64=${WINE64:-$(command -v wine64 || echo /usr/lib/wine/wine64)}
_wine_xvfb_pid=

wine_path() {
  local p
  p=$(realpath -m "$1")
  printf 'Z:%s' "${p//\//\\}"
}

wine_session_start() {
  local folder=$1 display
  shift
  for display in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ] || break
  done
  Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  _wine_xvfb_pid=$!
  export DISPLAY=":$display"
  local tries=0
  until xdpyinfo >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ] || ! kill -0 "$_wine_xvfb_pid" 2>/dev/null; then
      echo "Xvfb on $DISPLAY did not start" >&2
      return 1
    fi
    sleep 0.1
  done
  export WINEPREFIX="$folder/wineprefix-$$"
  export WINEDEBUG=${WINEDEBUG:--all}
  # No Mono or Gecko installer dialogs.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  rm -rf "$WINEPREFIX"
  mkdir -p "$folder"
  wineboot -i >/dev/null 2>&1 || true
  local pair
  for pair in "$@"; do
    "$WINE64" reg add 'HKCU\Environment' /v "${pair%%=*}" /t REG_SZ /d "${pair#*=}" /f >/dev/null 2>&1
  done
  wineserver -w
}

wine_session_stop() {
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
  fi
  if [ -n "$_wine_xvfb_pid" ]; then
    kill "$_wine_xvfb_pid" 2>/dev/null || true
    wait "$_wine_xvfb_pid" 2>/dev/null || true
    _wine_xvfb_pid=
  fi
}
