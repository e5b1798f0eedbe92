#!/bin/sh
# Mystic runs a door through /bin/sh with the caller on standard input and
# output. Menu command D3 (a DOOR32.SYS door), data:
#   /var/lib/parrotone/parrotone.sh %3
# where %3 is the node number; Mystic writes door32.sys into temp<node>.
cd /var/lib/parrotone &&
  exec /usr/games/parrotone --com1=stdio --telnet=off --console=none --drop-dir="/mystic/temp$1" parrotone.cfg
