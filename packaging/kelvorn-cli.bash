# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for kelvorn-cli: commands, options, drive numbers from
# 'kelvorn-cli list', device files for --device, file names for --image and --settings.

_kelvorn_cli() {
  local cur prev words cword split
  _init_completion -s || return

  local command="" i
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      list | format | plan) command=${words[i]}; break ;;
    esac
  done
  if [[ -z $command ]]; then
    COMPREPLY=($(compgen -W "list format plan --help --version" -- "$cur"))
    return
  fi

  case $prev in
    --image | --settings) _filedir; return ;;
    --device) COMPREPLY=($(compgen -W "$(lsblk -dnpo NAME 2>/dev/null)" -- "$cur")); return ;;
    --sector-size) COMPREPLY=($(compgen -W "512 4096" -- "$cur")); return ;;
    --different-sizes) COMPREPLY=($(compgen -W "yes no" -- "$cur")); return ;;
    --size | --partitions | --cylinders | --sizes | --count | --content | --owner) return ;;
  esac
  $split && return

  if [[ $cur == -* ]]; then
    local options
    case $command in
      list) options="--all --help" ;;
      format) options="--image --device --all-removable --size --sector-size --partitions --cylinders --sizes --content --owner --yes --all --settings --help" ;;
      plan) options="--partitions --count --different-sizes --content --default --settings --help" ;;
    esac
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return
  fi

  if [[ $command == format ]]; then
    # The drive numbers the list shows; every disk when --all is on the line.
    local all=""
    [[ " ${words[*]} " == *" --all "* ]] && all=--all
    local drives
    drives=$("${words[0]}" list $all 2>/dev/null | sed -n 's/^Disk \([0-9][0-9]*\) .*/\1/p')
    COMPREPLY=($(compgen -W "$drives" -- "$cur"))
  fi
}
complete -F _kelvorn_cli kelvorn-cli
