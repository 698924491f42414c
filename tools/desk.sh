#!/usr/bin/env bash
# A desktop of its own for trying the client by hand as one colleague: a
# virtual display with a window manager and a tray, a session bus, an unlocked
# keyring and a home folder of its own, the client pointed at a local server.
#
#   tools/desk.sh server STATE            a local server on free ports, state in STATE
#   tools/desk.sh up N LOGIN STATE HOME   display :N (1280x800), its desktop, the
#                                         client offering LOGIN in its login window
#   tools/desk.sh shot N FILE.png         a picture of display :N
#   tools/desk.sh down N HOME             ends what `up N ... HOME` started
#   tools/desk.sh server-stop STATE
#
# Drive a display with xdotool (DISPLAY=:N xdotool search --name velta ...,
# mousemove, click, type, key) and look at it with `shot`. Every process is
# started in a process group whose id is kept in HOME/desk.pgid, so `down`
# ends exactly those. Needs Xvfb, openbox (or another window manager),
# trayer or stalonetray, dbus-run-session, gnome-keyring-daemon (optional),
# xdotool and ImageMagick's import; a built client in build/ui/shell/velta.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
server=(/usr/bin/python3 "$root/tools/localserver/localserver.py")

case "${1:-}" in
server)
  state=$(realpath -m "$2")
  mkdir -p "$state"
  "${server[@]}" start --data "$state" --port 0 --socket-port 0 --help-port 0 >/dev/null
  "${server[@]}" status --data "$state"
  ;;
server-stop)
  "${server[@]}" stop --data "$(realpath -m "$2")"
  ;;
up)
  n=$2 login=$3 state=$(realpath -m "$4") home=$(realpath -m "$5")
  mkdir -p "$home"
  chmod 700 "$home"
  HOME="$home" XDG_DATA_HOME="$home/.local/share" \
    "${server[@]}" configure-client --data "$state" --client-data "$home/.local/share/velta" \
    --login "$login" --home "$home" >/dev/null
  # setsid: one process group for the whole desktop, ended by `down`.
  setsid bash -c '
    n=$1 home=$2 client=$3
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >"$home/xvfb.log" 2>&1 &
    for _ in $(seq 100); do [ -S "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    export DISPLAY=":$n" HOME="$home" XDG_DATA_HOME="$home/.local/share" \
      XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
    export XDG_RUNTIME_DIR="$home/run"
    mkdir -p "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    exec dbus-run-session -- bash -c "
      if command -v gnome-keyring-daemon >/dev/null; then
        printf \"\" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true
      fi
      (command -v openbox >/dev/null && openbox) >\"\$HOME/wm.log\" 2>&1 &
      if command -v trayer >/dev/null; then
        trayer --edge bottom --align right --widthtype pixel --width 120 --height 24 >\"\$HOME/tray.log\" 2>&1 &
      elif command -v stalonetray >/dev/null; then
        stalonetray >\"\$HOME/tray.log\" 2>&1 &
      fi
      sleep 1
      exec \"$client\" >\"\$HOME/client.out\" 2>&1
    "
  ' desk "$n" "$home" "$root/build/ui/shell/velta" </dev/null >/dev/null 2>&1 &
  echo $! >"$home/desk.pgid"
  echo "desk :$n for $login in $home (process group $(cat "$home/desk.pgid"))"
  ;;
shot)
  DISPLAY=":$2" import -window root "$3"
  ;;
down)
  n=$2 home=$(realpath -m "$3")
  pgid=$(cat "$home/desk.pgid")
  kill -- "-$pgid" 2>/dev/null || true
  rm -f "$home/desk.pgid"
  ;;
*)
  sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
  ;;
esac
