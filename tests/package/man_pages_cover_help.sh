#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every command and option that 'kelvorn-cli --help' and 'kelvorn-cli COMMAND --help'
# show has its entry in the manual page kelvorn-cli(1): a command in COMMANDS,
# an option in OPTIONS OF <COMMAND>.
# Usage: man_pages_cover_help.sh KELVORN_CLI MAN_FOLDER
set -euo pipefail
cli=$1
page=$2/kelvorn-cli.1.scd

section() {  # section TITLE: the lines of the page's section "# TITLE"
  awk -v title="# $1" '$0 == title { inside = 1; next } /^# / { inside = 0 } inside' "$page"
}
missing=0
check() {  # check SECTION WORD: an entry of SECTION starts with WORD in bold
  if ! section "$1" | grep -- "^\*$2[* ]" >/dev/null; then  # reads it all: no SIGPIPE under pipefail
    echo "kelvorn-cli(1) has no entry for '$2' in $1"
    missing=1
  fi
}

commands=$("$cli" --help | sed -n '/^Commands:/,/^$/s/^  \([a-z]\+\) .*/\1/p')
[[ -n $commands ]] || { echo "no commands found in 'kelvorn-cli --help'"; exit 1; }
for command in $commands; do
  check COMMANDS "$command"
  for option in $("$cli" "$command" --help | grep -o -- '--[a-z][a-z0-9-]*' | sort -u); do
    check "OPTIONS OF ${command^^}" "$option"
  done
done
check COMMANDS --help
check COMMANDS --version
[[ $missing -eq 0 ]] && echo "kelvorn-cli(1) describes every command and option of --help:" $commands
exit $missing
