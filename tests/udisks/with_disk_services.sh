#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test program as on a desktop machine: with udevd, a system bus,
# polkitd and udisksd running (started here without systemd, stopped again
# afterwards), so that every loop device the program makes is probed by udev
# and watched by udisksd, as a stick plugged in is.
#
# Usage: with_disk_services.sh PROGRAM [ARGUMENT...]
# Exit status: the program's, or 77 (a skip) when the services cannot run here.
set -u
[[ $# -ge 1 ]] || { echo "usage: with_disk_services.sh PROGRAM [ARGUMENT...]" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=disk_services.sh
source "$here/disk_services.sh"
services_check

cleanup() {
  services_stop
  [[ -n ${work:-} ]] && rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

work=$(mktemp -d /tmp/kelvorn-services-XXXXXX)
services_start "$work" || { services_show_logs; exit 1; }
"$@"
status=$?
((status != 0)) && services_show_logs
exit $status
