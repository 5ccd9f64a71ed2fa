#!/bin/sh
# Starts RovEVU from the Debian package. The client keeps its data files in
# its program folder, so each user gets a folder of their own in the data
# home, filled with the first-start files on the first run.
set -e
lib=/usr/lib/rovevu
share=/usr/share/rovevu
home="${XDG_DATA_HOME:-$HOME/.local/share}/Zaz/RovEVU"
mkdir -p "$home"
for f in "$share"/*; do
  [ -e "$f" ] || continue
  [ -e "$home/${f##*/}" ] || cp -r "$f" "$home/"
done
ln -sf "$lib/DurEDADErudoz" "$home/DurEDADErudoz"
ROVEVU_HOME="$home" exec "$lib/RovEVU" "$@"
