#!/usr/bin/env bash
# The run command: installs what is needed, builds the client (only what
# runs), puts it into the desktop's application menu, starts the local server in the background unless one runs, points
# the client's settings at it and starts the client.
#
#   tools/setup.sh                  the client, offering demo account demo1
#   tools/setup.sh --second         a second client as demo2, with its own data
#                                   folder, to chat with the first; its windows
#                                   open at the screen's top right, beside the
#                                   first client's centred ones (a -qwindowgeometry
#                                   of your own places them elsewhere)
#   tools/setup.sh --stop-server    stops the local server
#   tools/setup.sh --no-server      the client with its own settings, no local server
#   tools/setup.sh --people=N       a local server of its own whose organisation is the
#                                   sample grown to N people (docs/localserver.md); with
#                                   --stop-server it stops that one
#
#   VELTA_JOBS=N                    parallel build jobs (default: the number of cores)
#
# Needs Debian 12, root or sudo for the packages and a reachable package
# mirror (the first time only), and a display: the client is a desktop
# program (without one, try it on a virtual display: xvfb-run -a tools/setup.sh).
# The terminal stays with the client until it quits. Stopping the client
# leaves the server running; a client that could not start stops the server
# this command started for it.
set -euo pipefail
source "$(dirname "$0")/build-common.sh"
cd "$velta_root"

server=(/usr/bin/python3 tools/localserver/localserver.py)
server_options=()
mode=first
stop_server=""
people=""
client_args=()
for arg in "$@"; do
  case "$arg" in
    --stop-server) stop_server=1 ;;
    --second) mode=second ;;
    --no-server) mode=plain ;;
    --people=*)
      people=${arg#--people=}
      if ! [[ "$people" =~ ^[1-9][0-9]*$ ]]; then
        echo "setup: --people wants a number of people, e.g. --people=100000" >&2
        exit 2
      fi
      # A state of its own (the organisation is made when the state is), on
      # free ports, so that it may run beside the sample's server.
      server_options=(--people "$people" --data "${XDG_DATA_HOME:-$HOME/.local/share}/velta-localserver-$people"
        --port 0 --socket-port 0 --help-port 0) ;;
    *) client_args+=("$arg") ;;
  esac
done
[ -z "$stop_server" ] || exec "${server[@]}" stop ${server_options[@]+"${server_options[@]}"}

# The client needs a display; say so before anything is built.
velta_display_missing() {
  [ -n "${QT_QPA_PLATFORM:-}" ] && return 1
  if [ -z "${DISPLAY:-}" ]; then
    echo "no display: DISPLAY is not set"
    return 0
  fi
  # A local display (":0", ":1.0") has its X server's socket in /tmp/.X11-unix
  # (a file, or the same name in the abstract namespace).
  if [[ "$DISPLAY" =~ ^:([0-9]+)(\.[0-9]+)?$ ]] && [ ! -S "/tmp/.X11-unix/X${BASH_REMATCH[1]}" ] \
      && ! grep -q "@/tmp/.X11-unix/X${BASH_REMATCH[1]}\$" /proc/net/unix 2>/dev/null; then
    echo "no display: no X server answers at DISPLAY=$DISPLAY"
    return 0
  fi
  return 1
}
if reason=$(velta_display_missing); then
  # xvfb-run comes with the packages, so on a fresh machine it is not there yet.
  virtual="xvfb-run -a tools/setup.sh"
  command -v xvfb-run >/dev/null || virtual="bash tools/install-deps.sh && $virtual"
  cat >&2 <<EOF
setup: $reason. The client is a desktop program and needs one.
setup: run this command from a desktop session (or set DISPLAY to a running
setup: X server), or try it on a virtual display: $virtual
EOF
  exit 1
fi

bash tools/install-deps.sh
velta_configure_normal
cmake --build build -j "$velta_jobs" --target velta

# The application menu's entry and icon (for the first client's data folder).
bash tools/install-menu-entry.sh ./build/ui/shell/velta >/dev/null

data_home=${XDG_DATA_HOME:-$HOME/.local/share}
login=demo1
if [ "$mode" = second ]; then
  # Another data folder, so the second client has its own settings and account.
  data_home="$data_home/velta-second"
  install -d -m 0700 "$data_home"
  login=demo2
  # Beside the first client, whose windows open centred: on a display without
  # a window manager one window could not be raised above the other. Qt
  # places the first window (the login window), the main window follows it.
  placed=""
  for arg in ${client_args[@]+"${client_args[@]}"}; do
    case "$arg" in -qwindowgeometry|-geometry) placed=1 ;; esac
  done
  [ -n "$placed" ] || client_args=(-qwindowgeometry -0+0 ${client_args[@]+"${client_args[@]}"})
fi

started_server=""
if [ "$mode" != plain ]; then
  "${server[@]}" status ${server_options[@]+"${server_options[@]}"} >/dev/null 2>&1 || started_server=1
  "${server[@]}" start ${server_options[@]+"${server_options[@]}"} >/dev/null || { echo "setup: the local server did not start" >&2; exit 1; }
  "${server[@]}" status ${server_options[@]+"${server_options[@]}"}
  # The settings a user would edit: host, port and CA file in config.txt.
  "${server[@]}" configure-client ${server_options[@]+"${server_options[@]}"} --client-data "$data_home/velta" --login "$login"
  echo "setup: log in as $login (password listed above); stop the server with: tools/setup.sh --stop-server${people:+ --people=$people}"
fi

status=0
XDG_DATA_HOME="$data_home" ./build/ui/shell/velta ${client_args[@]+"${client_args[@]}"} || status=$?
# The client could not start (or failed): leave nothing behind that this
# command started for it.
source tools/client-end.sh
velta_client_ended "$status" "$started_server" "${server[@]}" ${server_options[@]+"${server_options[@]}"}
exit "$status"
