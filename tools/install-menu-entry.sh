#!/usr/bin/env bash
# Puts the client into the desktop's application menu for this user: the menu
# entry (resources/velta.desktop, started from the given program) in
# $XDG_DATA_HOME/applications and the program's icon in the user's icon theme
# folder, under the name the entry and the autostart entry use ("velta").
#
#   tools/install-menu-entry.sh <path of the velta program>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "$1")
data_home=${XDG_DATA_HOME:-$HOME/.local/share}

# The program as one quoted Exec argument: \, ", ` and $ escaped, % doubled.
exec_arg=$(printf '%s' "$program" | sed -e 's/[\\"`$]/\\&/g' -e 's/%/%%/g')
# In the key file itself a backslash is escaped once more.
exec_arg=${exec_arg//\\/\\\\}

mkdir -p "$data_home/applications" "$data_home/icons/hicolor/64x64/apps"
install -m 0644 "$root/resources/skin/public/logo_desk.png" "$data_home/icons/hicolor/64x64/apps/velta.png"
entry=$(mktemp "$data_home/applications/.velta.XXXXXX")
while IFS= read -r line; do
  if [ "$line" = "Exec=velta" ]; then
    printf 'Exec="%s"\n' "$exec_arg"
  else
    printf '%s\n' "$line"
  fi
done < "$root/resources/velta.desktop" > "$entry"
chmod 0644 "$entry"
mv -f "$entry" "$data_home/applications/velta.desktop"
# Desktops that cache the menu read it again.
command -v update-desktop-database >/dev/null && update-desktop-database -q "$data_home/applications" || true
echo "install-menu-entry: $data_home/applications/velta.desktop"
