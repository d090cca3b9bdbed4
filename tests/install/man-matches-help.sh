#!/usr/bin/env bash
# The manual page of vantaro-cli names every subcommand that --help lists,
# each in a section (.SS) of its own, and in that section every option the
# subcommand's usage in --help names; and it has no section for a
# subcommand that is gone. A new option fails here until the page tells
# what it does.
#   man-matches-help.sh VANTARO-CLI MANPAGE
set -uo pipefail
cli=$1 page=$2
help=$("$cli" --help) || { echo "vantaro-cli --help non riuscito" >&2; exit 1; }
# The page as plain text: escaped hyphens and font changes undone.
text=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\(em/-/g' "$page")
# One line a subcommand: its usage, which ends at two blanks.
lines=$(sed -n '/^Sottocomandi:/,/^$/{/^  [^ ]/p}' <<<"$help" | sed -e 's/^  //' -e 's/  .*//')
[ -n "$lines" ] || { echo "nessun sottocomando in --help" >&2; exit 1; }

section() { # NAME: the lines of the page's section for that subcommand
  awk -v name="$1" '
    /^\.S[HS]/ { inside = 0 }
    /^\.SS/ { w = $2; gsub(/"/, "", w); if (w == name) { inside = 1; next } }
    inside' <<<"$text"
}

status=0
names=()
while IFS= read -r line; do
  name=$(awk '{print $1}' <<<"$line")
  names+=("$name")
  body=$(section "$name")
  if [ -z "$body" ] && ! grep -qE "^\.SS \"?$name([ \"]|$)" <<<"$text"; then
    echo "manca la sezione .SS $name" >&2
    status=1
    continue
  fi
  full=$(grep -E "^\.SS \"?$name([ \"]|$)" <<<"$text"; echo "$body")
  for opt in $(grep -oE -- '--[a-z][a-z0-9-]*' <<<"$line" | sort -u); do
    if ! grep -qE -- "(^|[^a-z0-9-])$opt([^a-z0-9-]|$)" <<<"$full"; then
      echo "$name: l'opzione $opt non è nella sua sezione" >&2
      status=1
    fi
  done
done <<<"$lines"

# Sections of the SOTTOCOMANDI chapter that name no subcommand.
while IFS= read -r ss; do
  w=$(awk '{gsub(/"/, "", $2); print $2}' <<<"$ss")
  found=0
  for n in "${names[@]}"; do [ "$n" = "$w" ] && found=1; done
  if [ $found -eq 0 ]; then
    echo "sezione per un sottocomando che --help non conosce: $w" >&2
    status=1
  fi
done < <(awk '/^\.SH/ { chapter = $2 } /^\.SS/ && chapter == "SOTTOCOMANDI"' <<<"$text")
exit $status
