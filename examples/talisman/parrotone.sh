#!/bin/sh
# Talisman's RUNDOOR menu command runs this script with the node number as
# its first argument and the caller on the script's pty, with telnet
# already taken off the stream. The drop files are in <tmp path>/<node>/.
#   [[menuitem]]
#   command = "RUNDOOR"
#   hotkey = "P"
#   data = "/var/lib/parrotone/parrotone.sh"
cd /var/lib/parrotone &&
  exec /usr/games/parrotone --com1=stdio --telnet=off --console=none --drop-dir="/home/talisman/temp/$1" parrotone.cfg
