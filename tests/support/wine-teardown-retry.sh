#!/usr/bin/env bash
# wine-teardown-retry.sh WINE-COMMAND...: runs a test program under Wine, once
# more only when the Wine process itself died of SIGSEGV (status 139).
# Wine 8.0 now and then crashes in its own thread teardown at exit, after the
# program has finished (a test's output ends "[  PASSED  ]", then the process
# is killed), the more often the more Wine processes share the server. A fault
# of the program itself never ends that way: Wine turns it into a Windows
# exception, and the process ends with the exception's code (an access
# violation gives status 5), so every other failure fails at once.
"$@"
status=$?
if [ "$status" -eq 139 ]; then
  echo "wine-teardown-retry: Wine died of SIGSEGV (status 139); running the program once more" >&2
  "$@"
  status=$?
fi
exit "$status"
