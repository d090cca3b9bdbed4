#!/usr/bin/env bash
# Drives the bash completion of vantaro-cli as bash-completion would on a
# TAB, in a folder with one subfolder and one file, and checks what it
# offers.
#   completion.sh VANTARO-CLI COMPLETION-SCRIPT
set -uo pipefail
cli=$(realpath "$1") script=$(realpath "$2")
main=/usr/share/bash-completion/bash_completion
[ -r "$main" ] || { echo "bash-completion non installato ($main)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/Dischi" && : > "$work/film.avi"

# What a TAB after LINE offers, sorted, on one line.
offers() {
  (cd "$work" && bash --norc --noprofile -c '
    source "$1" && source "$2" || exit 3
    COMP_LINE=$3
    COMP_POINT=${#COMP_LINE}
    read -r -a COMP_WORDS <<<"$COMP_LINE"
    [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
    COMP_WORDS[0]=$4
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _vantaro_cli
    printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' _ "$main" "$script" "$1" "$cli")
}

status=0
check() { # LINE WANT
  local got
  got=$(offers "$1")
  got=${got% }
  if [ "$got" != "$2" ]; then
    printf 'TAB dopo «%s»:\n  atteso  «%s»\n  offerto «%s»\n' "$1" "$2" "$got" >&2
    status=1
  fi
}

check "vantaro-cli sc" "scan"
check "vantaro-cli rename-" "rename-plan rename-undo"
check "vantaro-cli --" "--help --version"
check "vantaro-cli scan --" "-- --any-format --archive --csv --details --ext --json --no-res --orphans --quiet --sidecar-ext"
check "vantaro-cli copy --o" "--overwrite"
check "vantaro-cli copy --to " "Dischi"
check "vantaro-cli copy --to Dischi " "Dischi film.avi"
check "vantaro-cli scan " "Dischi"
check "vantaro-cli scan --archive " "Dischi"
check "vantaro-cli catalog " "add find import list remove"
check "vantaro-cli catalog add --db " "Dischi film.avi"
check "vantaro-cli catalog add --label " ""
check "vantaro-cli rename-plan Dischi --case " "asis first lower upper"
check "vantaro-cli key " ""
check "vantaro-cli copy --to Dischi -- --" ""
check "vantaro-cli nessuno " ""
exit $status
