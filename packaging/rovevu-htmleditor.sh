#!/bin/sh
# Starts the HTML editor of the Debian package.
exec /usr/lib/rovevu/DurEDADErudoz "$@"
