#!/bin/sh
# A door script for a Linux BBS: Gatewarden for one caller, then the protected
# door only when Gatewarden let the caller in (return code 0). On any other
# code (1: refused, hung up, or kept out by a failure in allow mode) it goes
# back to the BBS without the protected door, ending with 0 itself.
#
#   gatewd.sh [DROPFILE [PROTECTED DOOR COMMAND...]]
#
# DROPFILE is the drop file the BBS wrote, absolute or relative to this
# directory (default DORINFO1.DEF), in the node's own folder or here: its
# kind comes from its file name. The door runs in this directory, the door
# directory, beside GATEEXIT.EXE.
#
# A BBS starts its doors on the caller's connection: standard input and
# output are the caller's socket, pipe or pty, whatever the drop file says.
# So port 0 (a drop file that says local) is that connection
# (GATEWD_COM0=stdio), and so is COM1 (GATEWD_COM1=stdio) unless GATEWD_COM1
# names another line; a DOOR32.SYS names its own line and is left to it. The
# door's terminal is then the caller's and never the sysop's: the sysop
# watches through GATEWD_CONSOLE. For a local try-out at a terminal, use
# try.sh.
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

# Set but empty would make a local call a local session at the caller's
# terminal: never from here.
GATEWD_COM0=${GATEWD_COM0:-stdio}
export GATEWD_COM0
# The file's own name, after a Unix or a DOS directory.
DROPNAME=${DROPFILE##*/}
DROPNAME=${DROPNAME##*\\}
case "$DROPNAME" in
  [Dd][Oo][Oo][Rr]32.[Ss][Yy][Ss]) ;;
  *)
    if [ -z "${GATEWD_COM1:-}" ]; then
      GATEWD_COM1=stdio
      export GATEWD_COM1
    fi
    ;;
esac

"$GATEWD" GATEWD1.CFG "/$DROPFILE"
[ $? -eq 0 ] || exit 0    # not let in: back to the BBS without the protected door

if [ $# -gt 0 ]; then
  exec "$@"
fi
echo "The caller was let in; the protected door would start here."
