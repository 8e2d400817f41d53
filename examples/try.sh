#!/bin/sh
# Tries the door at this terminal on a scratch copy of this sample directory,
# so that nothing here changes (what the moderator's menu does included), and
# says how the call ended.
#
#   try.sh [DROPFILE]     one of the sample drop files here; none: a local
#                         session for "Unknown"
#
# The door is $GATEWD when set, else the one built in this checkout, else the
# installed one.
set -u
here=$(cd "$(dirname "$0")" && pwd) || exit 2
if [ -n "${GATEWD:-}" ]; then
  door=$GATEWD
elif [ -x "$here/../build/GateWd" ]; then
  door=$here/../build/GateWd
elif ! door=$(command -v GateWd); then
  echo "try.sh: no GateWd: build it (cmake --build build) or install the package" >&2
  exit 2
fi
door=$(cd "$(dirname "$door")" && pwd)/$(basename "$door")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/gatewd-try.XXXXXX") || exit 2
trap 'rm -rf "$scratch"' EXIT
trap 'exit 2' HUP INT TERM
cp -R "$here/." "$scratch/" || exit 2
ln -sf "$(dirname "$door")/GATEEXIT.EXE" "$scratch/GATEEXIT.EXE"
rm -f "$scratch/Gate-Wd.ERR"    # a left-over from a run in the sample directory

cd "$scratch" || exit 2
# The samples are local calls, and a try-out is a session at this terminal
# with the status line and the sysop's keys: never a call on a line that
# GATEWD_COM0 or GATEWD_COM1 names.
unset GATEWD_COM0 GATEWD_COM1
"$door" GATEWD1.CFG "/${1:-}"
rc=$?
case $rc in
  0) echo "GateWd ended with return code 0: a BBS would now start the protected door." ;;
  1) echo "GateWd ended with return code 1: a BBS would skip the protected door." ;;
  *) echo "GateWd ended with return code $rc." ;;
esac
if [ -s Gate-Wd.ERR ]; then
  echo "Its error log says: $(tail -n 1 Gate-Wd.ERR)"
fi
echo "(It ran on a scratch copy: $here is unchanged.)"
exit "$rc"
