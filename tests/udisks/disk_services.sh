# SPDX-License-Identifier: GPL-3.0-or-later
# The system's disk services without systemd, for the test harnesses that
# source this file: udevd, a system bus, polkitd and udisksd, as they run on
# every Linux desktop. Started with services_start, stopped (by their PIDs, in
# reverse order) with services_stop, which the caller's EXIT trap runs.
#
# services_check skips (exit 77) when not root, when a daemon or tool is
# missing, or when the machine runs such services already.

udevd=/lib/systemd/systemd-udevd
polkitd=/usr/lib/polkit-1/polkitd
udisksd=/usr/libexec/udisks2/udisksd
service_pids=()
service_made_run_udev=
service_logs=

skip() { echo "SKIPPED: $*"; exit 77; }

services_check() {
  [[ $(id -u) -eq 0 ]] || skip "needs root"
  for daemon in "$udevd" "$polkitd" "$udisksd"; do [[ -x $daemon ]] || skip "$daemon is missing"; done
  for tool in dbus-daemon dbus-send udevadm losetup; do command -v "$tool" >/dev/null || skip "$tool is missing"; done
  [[ -e /dev/loop-control ]] || skip "no loop devices"
  dbus-send --system --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetId >/dev/null 2>&1 &&
    skip "a system bus runs already"
  [[ -e /run/udev/control ]] && udevadm control --ping --timeout=2 2>/dev/null && skip "udevd runs already"
  [[ -d /run/udev ]] || service_made_run_udev=1
  mkdir -p /run/udev/rules.d
}

# Waits (at most 10 s) until a name is owned on the system bus.
wait_for_name() {
  for _ in $(seq 100); do
    dbus-send --system --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
      "string:$1" 2>/dev/null | grep -q 'boolean true' && return 0
    sleep 0.1
  done
  echo "$1 did not appear on the system bus" >&2
  return 1
}

# services_start LOG_DIR: udevd (having seen every block device), the bus,
# polkitd, then udisksd. Rules for udev placed in /run/udev/rules.d (made by
# services_check) before this call apply.
services_start() {
  service_logs=$1
  "$udevd" >"$service_logs/udevd.log" 2>&1 &
  service_pids+=($!)
  for _ in $(seq 100); do [[ -S /run/udev/control ]] && break; sleep 0.1; done
  udevadm trigger --subsystem-match=block --action=add
  udevadm settle --timeout=30

  mkdir -p /run/dbus
  dbus-daemon --system --nofork --nopidfile >"$service_logs/dbus.log" 2>&1 &
  service_pids+=($!)
  for _ in $(seq 100); do [[ -S /run/dbus/system_bus_socket ]] && break; sleep 0.1; done
  "$polkitd" --no-debug >"$service_logs/polkitd.log" 2>&1 &
  service_pids+=($!)
  wait_for_name org.freedesktop.PolicyKit1 || return 1
  # Only now: started earlier, the bus would start a polkitd of its own.
  "$udisksd" --no-debug >"$service_logs/udisksd.log" 2>&1 &
  service_pids+=($!)
  wait_for_name org.freedesktop.UDisks2 || return 1
}

# The last lines of every service's log (after a failure).
services_show_logs() {
  [[ -n $service_logs ]] || return 0
  for log in udevd dbus polkitd udisksd; do echo "--- $log"; tail -20 "$service_logs/$log.log" 2>/dev/null; done
}

services_stop() {
  for ((i = ${#service_pids[@]} - 1; i >= 0; i--)); do
    kill "${service_pids[i]}" 2>/dev/null
    wait "${service_pids[i]}" 2>/dev/null
  done
  service_pids=()
  rm -f /run/dbus/pid /run/dbus/system_bus_socket
  # A udev database left behind would tell other programs that udevd runs.
  if [[ -n $service_made_run_udev ]]; then rm -rf /run/udev; else rmdir /run/udev/rules.d 2>/dev/null; fi
  return 0
}
