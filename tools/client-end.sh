# What tools/setup.sh does once the client it started has ended (sourced).
#
#   velta_client_ended STATUS STARTED_SERVER SERVER_COMMAND...
#
# STATUS is the exit status of the client setup.sh started and waited for;
# STARTED_SERVER is not empty when setup.sh started the local server for it.
# A client that failed leaves nothing behind that was started for it: the
# server is stopped, unless another client of this user still runs (it may
# be using the server), which is said. Other users' processes count for
# nothing: they are not ours to keep a server for.
velta_client_ended() {
  local status=$1 started_server=$2
  shift 2
  [ "$status" -ne 0 ] && [ -n "$started_server" ] || return 0
  local others
  others=$(pgrep -u "$(id -u)" -x velta | tr '\n' ' ' || true)
  if [ -n "$others" ]; then
    echo "setup: the client exited with status $status; the local server keeps running for your other client (pid ${others% }); stop it with: tools/setup.sh --stop-server" >&2
    return 0
  fi
  echo "setup: the client exited with status $status; stopping the local server started for it" >&2
  "$@" stop >&2 || true
}
