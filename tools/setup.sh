#!/usr/bin/env bash
# The run command: installs what is needed, builds the client (only what
# runs), puts it into the desktop's application menu, starts the local server in the background unless one runs, points
# the client's settings at it and starts the client.
#
#   tools/setup.sh                  the client, offering demo account demo1
#   tools/setup.sh --second         a second client as demo2, with its own data
#                                   folder, to chat with the first
#   tools/setup.sh --stop-server    stops the local server
#   tools/setup.sh --no-server      the client with its own settings, no local server
#
#   VELTA_JOBS=N                    parallel build jobs (default: the number of cores)
#
# Needs Debian 12, root or sudo for the packages and a reachable package
# mirror (the first time only). Stopping the client leaves the server running.
set -euo pipefail
source "$(dirname "$0")/build-common.sh"
cd "$velta_root"

server=(/usr/bin/python3 tools/localserver/localserver.py)
mode=first
client_args=()
for arg in "$@"; do
  case "$arg" in
    --stop-server) exec "${server[@]}" stop ;;
    --second) mode=second ;;
    --no-server) mode=plain ;;
    *) client_args+=("$arg") ;;
  esac
done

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
  login=demo2
fi

if [ "$mode" != plain ]; then
  "${server[@]}" start >/dev/null || { echo "setup: the local server did not start" >&2; exit 1; }
  "${server[@]}" status
  # The settings a user would edit: host, port and CA file in config.txt.
  "${server[@]}" configure-client --client-data "$data_home/velta" --login "$login"
  echo "setup: log in as $login (password listed above); stop the server with: tools/setup.sh --stop-server"
fi

XDG_DATA_HOME="$data_home" exec ./build/ui/shell/velta ${client_args[@]+"${client_args[@]}"}
