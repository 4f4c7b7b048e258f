#!/bin/sh
# Runs its arguments as a command only when the long tests were asked for
# (QUELVAR_LONGUE set and not 0); otherwise tells CTest the test was skipped.
case "${QUELVAR_LONGUE:-0}" in
  0) echo "long test: set QUELVAR_LONGUE=1 to run it"; exit 77 ;;
esac
exec "$@"
