#!/bin/sh
# A door script for a Linux BBS: Gatewarden for one caller, then the protected
# door only when Gatewarden let the caller in (return code 0). Every other
# code (1: refused, hung up, or kept out by a failure in allow mode) goes back
# to the BBS.
#
#   gatewd.sh [DROPFILE [PROTECTED DOOR COMMAND...]]
#
# DROPFILE is the drop file the BBS wrote, absolute or relative to this
# directory (default DORINFO1.DEF); DOOR.SYS, INFO.BBS, CHAIN.TXT and
# PCBOARD.SYS are found only here, so copy them in first. The door runs in
# this directory, the door directory, beside GATEEXIT.EXE.
#
# When the BBS hands the caller's connection over on standard input and
# output (a socket or a pipe), COM1 is that connection (GATEWD_COM1=stdio)
# unless GATEWD_COM1 names another line. Started from a terminal with a
# local drop file (port 0), the session runs on that terminal.
cd "$(dirname "$0")" || exit 0
DROPFILE=${1:-DORINFO1.DEF}
[ $# -gt 0 ] && shift

if [ ! -e GATEEXIT.EXE ]; then
  echo "gatewd.sh: $(pwd) is not a door directory (no GATEEXIT.EXE); make one with gatewd-newdoor" >&2
  exit 0
fi
# The door that goes with this directory's GATEEXIT.EXE (a link to it), else
# the one on the PATH.
GATEWD=$(dirname "$(readlink -f GATEEXIT.EXE)")/GateWd
[ -x "$GATEWD" ] || GATEWD=GateWd

if [ ! -t 0 ] && [ -z "${GATEWD_COM1:-}" ]; then
  GATEWD_COM1=stdio
  export GATEWD_COM1
fi

"$GATEWD" GATEWD1.CFG "/$DROPFILE"
[ $? -eq 0 ] || exit 0    # not let in: back to the BBS without the protected door

if [ $# -gt 0 ]; then
  exec "$@"
fi
echo "The caller was let in; the protected door would start here."
