#!/bin/sh
# Sample for a Linux BBS: run Gatewarden for the caller on one node, then the
# protected door unless Gatewarden refused the caller (return code 1).
#
#   gatewd.sh [NODE]     the BBS has written DORINFO<NODE>.DEF here
#
# The caller's connection is on standard input and output; a drop file that
# names COM1 reaches it through GATEWD_COM1=stdio. GATEEXIT.EXE must lie in
# this directory (here a link to the build).
cd "$(dirname "$0")" || exit 0
NODE=${1:-1}
# The door built in this checkout, else the installed one.
if [ -z "${GATEWD:-}" ]; then
  if [ -x ../build/GateWd ]; then GATEWD=../build/GateWd; else GATEWD=GateWd; fi
fi
PROTECTED_DOOR=${PROTECTED_DOOR:-}

GATEWD_COM1=${GATEWD_COM1:-stdio}
export GATEWD_COM1

"$GATEWD" GATEWD1.CFG "/DORINFO$NODE.DEF"
if [ $? -eq 1 ]; then
  exit 0    # refused: skip the protected door
fi

if [ -n "$PROTECTED_DOOR" ]; then
  exec $PROTECTED_DOOR
fi
echo "The caller was let in; the protected door would start here."
