#!/bin/sh
# Starts Tablewin for a BBS that runs doors through a shell command line:
#
#   tablewin-door.sh <game folder> <drop file or its folder> <node> [more switches]
#
# The door needs the game folder as its working folder; the drop file and
# the node are the BBS's own codes on its command line. Anything after the
# node (-H <socket>, -U) goes to the door as it is.
set -e
if [ $# -lt 3 ]; then
  echo "usage: $0 <game folder> <drop file or its folder> <node> [more switches]" >&2
  exit 2
fi
game=$1
drop=$2
node=$3
shift 3
cd "$game"
exec ./tablewin -D "$drop" -N "$node" "$@"
