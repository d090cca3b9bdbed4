#!/usr/bin/env bash
# The desktop entry and the AppStream data pass their validators.
#   desktop-lints.sh DESKTOP-FILE METAINFO-FILE
set -uo pipefail
status=0
out=$(desktop-file-validate "$1" 2>&1) || status=1
[ -z "$out" ] || { echo "$out" >&2; status=1; }
appstreamcli validate --no-net "$2" >&2 || status=1
exit $status
