#!/usr/bin/env bash
# Installs every Debian package needed to build, run and test the client.
# Idempotent and non-interactive; used by the README and by .ci/run.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build ccache pkg-config clang libfuzzer-14-dev
  # clang's sanitizer run-time libraries, for the test command's sanitizer build
  libclang-rt-14-dev
  qtbase5-dev libqt5sql5-sqlite qtmultimedia5-dev libqt5multimedia5-plugins
  qttranslations5-l10n
  qtwebengine5-dev libqt5svg5-dev libqt5x11extras5-dev qttools5-dev-tools
  qtkeychain-qt5-dev libcurl4-openssl-dev libcrypto++-dev libhtmlcxx-dev
  libssl-dev libp11-kit-dev libpcsclite-dev libx11-dev libxcb-keysyms1-dev libsqlite3-dev
  libxtst-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # formatting a change: clang-format and git clang-format (docs/contributing.md)
  clang-format
  # tests and run time
  xvfb xauth fonts-noto-cjk sqlite3 python3 python3-pycryptodome openssl
  softhsm2 opensc pcscd vsmartcard-vpcd dbus dbus-x11 gnome-keyring libsecret-tools
  # the connection-reset test tears the client's connection down with ss
  iproute2
  # the end of tools/setup.sh (tools/client-end.sh) and its test look for
  # running clients with pgrep
  procps
  # OpenSSL's legacy provider (RC2 of older PFX files), which Keyhold loads for PKCS#12
  libssl3
  # the login page test trusts its identity provider through an NSS database
  libnss3-tools
  gstreamer1.0-plugins-good unicode-data
  # the media player's test clip and the update package signer check
  gstreamer1.0-plugins-base gstreamer1.0-tools osslsigncode
  # regenerating the skin pictures (tools/art)
  python3-pil
  # the local server (tools/localserver) uses python3, python3-pycryptodome, openssl and python3-pil above
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

# An ordinary user installs through sudo; without it, root must do it.
SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: missing packages: ${missing[*]}" >&2
    echo "install-deps: installing them needs root, and sudo is not installed: run" \
      "'bash tools/install-deps.sh' as root (or install sudo), then run this again" >&2
    exit 1
  fi
  SUDO=(sudo)
fi

# Another install may hold the package manager's locks: wait for it (up to
# VELTA_APT_WAIT seconds, default 900) instead of failing, and say what holds them.
wait_seconds=${VELTA_APT_WAIT:-900}

# lock_holder: "pid N: command line" of a process that has one of the locks open.
lock_holder() {
  local fd pid
  fd=$(find /proc/[0-9]*/fd -maxdepth 1 \( -lname /var/lib/dpkg/lock-frontend -o -lname /var/lib/dpkg/lock \
    -o -lname /var/lib/apt/lists/lock -o -lname /var/cache/apt/archives/lock \) -print -quit 2>/dev/null) || true
  [ -n "$fd" ] || return 1
  pid=${fd#/proc/}; pid=${pid%%/*}
  echo "pid $pid ($(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | cut -c1-100))"
}

apt_waiting() { # apt-get arguments...
  local deadline=$((SECONDS + wait_seconds)) log holder said=""
  log=$(mktemp)
  while true; do
    if holder=$(lock_holder); then
      if [ "$SECONDS" -ge "$deadline" ]; then
        echo "install-deps: gave up after ${wait_seconds} s waiting for the package manager's lock ($holder)" >&2
        rm -f "$log"
        return 1
      fi
      if [ "$holder" != "$said" ]; then
        echo "install-deps: waiting for another package install to finish before apt-get $1:" \
          "$holder holds the package manager's lock (waiting up to $((deadline - SECONDS)) s more; VELTA_APT_WAIT sets the limit)"
        said=$holder
      fi
      sleep 5
      continue
    fi
    # sudo clears the environment: the setting is given on apt-get's own command line.
    if ${SUDO[@]+"${SUDO[@]}"} env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=30 "$@" 2>"$log"; then
      rm -f "$log"
      return 0
    fi
    if ! grep -qi "lock" "$log" || [ "$SECONDS" -ge "$deadline" ]; then
      cat "$log" >&2
      rm -f "$log"
      return 1
    fi
    echo "install-deps: waiting for another package install to release the package manager's lock"
    sleep 5
  done
}

echo "install-deps: installing ${missing[*]}"
apt_waiting update -qq
apt_waiting install -y -qq --no-install-recommends "${missing[@]}"
