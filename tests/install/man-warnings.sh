#!/usr/bin/env bash
# Each manual page given renders at 80 columns with no warning from man
# and groff.
set -uo pipefail
status=0
for page in "$@"; do
  warnings=$(MANWIDTH=80 MAN_KEEP_FORMATTING=0 man --warnings -l "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "$page:" >&2
    echo "$warnings" >&2
    status=1
  fi
done
exit $status
