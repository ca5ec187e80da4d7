#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Brings up the system's disk services without systemd (udevd, a system bus,
# polkitd, udisksd), offers them a loop device over an image of its own, and
# runs the udisks2 stack tests (test_udisks --gtest_filter='UdisksStack.*') as
# root; they run kelvorn-cli and the desktop program's test as users who are
# not root. Every daemon is stopped by its PID, in reverse order, and every
# file, user and device made here is removed again.
#
# Usage: udisks_stack.sh BUILD_DIR
# Exit status 77 (a skip) when not root, a daemon or tool is missing, or the
# machine runs such services already.
set -u
build=$(cd "${1:?usage: udisks_stack.sh BUILD_DIR}" && pwd)

skip() { echo "SKIPPED: $*"; exit 77; }
[[ $(id -u) -eq 0 ]] || skip "needs root"
udevd=/lib/systemd/systemd-udevd
polkitd=/usr/lib/polkit-1/polkitd
udisksd=/usr/libexec/udisks2/udisksd
for daemon in "$udevd" "$polkitd" "$udisksd"; do [[ -x $daemon ]] || skip "$daemon is missing"; done
for tool in dbus-daemon dbus-send udevadm losetup partx mount umount useradd userdel groupadd groupdel runuser \
            sfdisk fsck.fat e2fsck blkid; do
  command -v "$tool" >/dev/null || skip "$tool is missing"
done
[[ -e /dev/loop-control ]] || skip "no loop devices"
dbus-send --system --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetId >/dev/null 2>&1 &&
  skip "a system bus runs already"
[[ -e /run/udev/control ]] && udevadm control --ping --timeout=2 2>/dev/null && skip "udevd runs already"
for program in "$build/cli/kelvorn-cli" "$build/tests/udisks/test_udisks"; do
  [[ -x $program ]] || skip "$program is not built"
done

group=kelvorn-udisks
user=kelvorn-udisks-ok
other=kelvorn-udisks-no
udev_rule=/run/udev/rules.d/99-kelvorn-udisks-test.rules
polkit_rule=/etc/polkit-1/rules.d/49-kelvorn-udisks-test.rules
pids=()
loop=
made_users=
made_run_udev=
[[ -d /run/udev ]] || made_run_udev=1

cleanup() {
  [[ -n ${mount_point:-} ]] && mountpoint -q "$mount_point" && umount "$mount_point"
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null
    wait "${pids[i]}" 2>/dev/null
  done
  [[ -n $loop ]] && losetup -d "/dev/$loop"
  rm -f "$udev_rule" "$polkit_rule" /run/dbus/pid /run/dbus/system_bus_socket
  # A udev database left behind would tell other programs that udevd runs.
  if [[ -n $made_run_udev ]]; then rm -rf /run/udev; else rmdir /run/udev/rules.d 2>/dev/null; fi
  if [[ -n $made_users ]]; then
    userdel "$user" 2>/dev/null
    userdel "$other" 2>/dev/null
    groupdel "$group" 2>/dev/null
  fi
  [[ -n ${work:-} ]] && rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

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

work=$(mktemp -d /tmp/kelvorn-udisks-XXXXXX)
chmod 755 "$work"
mkdir -p "$work/bin" "$work/home" "$work/mnt"
chmod 1777 "$work/home"
cp "$build/cli/kelvorn-cli" "$work/bin/"
[[ -x $build/tests/app/test_app ]] && cp "$build/tests/app/test_app" "$work/bin/"

# The users: one in the group the polkit rule lets in, one outside it.
if ! getent group "$group" >/dev/null; then
  made_users=1
  groupadd --system "$group" || exit 1
  useradd --system --no-create-home --shell /usr/sbin/nologin --gid "$group" "$user" || exit 1
  useradd --system --no-create-home --shell /usr/sbin/nologin --user-group "$other" || exit 1
fi

# A disk with an old table and filesystems, one of them mounted below.
image="$work/disk.img"
truncate -s 256M "$image"
chmod 600 "$image"
"$build/cli/kelvorn-cli" format --image "$image" --partitions fat32:OLD,ext2:OLDDATA --settings "$work/root.ini" \
  --yes >/dev/null 2>&1 || { echo "could not prepare $image" >&2; exit 1; }
loop=$(losetup --find --show "$image") || exit 1
loop=${loop#/dev/}

# udisks2 treats loop devices as system devices, which polkit guards more
# closely; this one is offered like a stick.
mkdir -p /run/udev/rules.d
echo "SUBSYSTEM==\"block\", KERNEL==\"$loop|${loop}p*\", ENV{UDISKS_SYSTEM}=\"0\"" >"$udev_rule"
cat >"$polkit_rule" <<RULE
polkit.addRule(function(action, subject) {
  var allowed = ["org.freedesktop.udisks2.open-device", "org.freedesktop.udisks2.rescan",
                 "org.freedesktop.udisks2.filesystem-unmount-others", "org.freedesktop.udisks2.modify-device"];
  if (allowed.indexOf(action.id) >= 0 && subject.isInGroup("$group")) return polkit.Result.YES;
});
RULE
chmod 644 "$polkit_rule"

"$udevd" >"$work/udevd.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -S /run/udev/control ]] && break; sleep 0.1; done
udevadm trigger --subsystem-match=block --action=add
udevadm settle --timeout=30

mkdir -p /run/dbus
dbus-daemon --system --nofork --nopidfile >"$work/dbus.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -S /run/dbus/system_bus_socket ]] && break; sleep 0.1; done
"$polkitd" --no-debug >"$work/polkitd.log" 2>&1 &
pids+=($!)
wait_for_name org.freedesktop.PolicyKit1 || exit 1
# Only now: started earlier, the bus would start a polkitd of its own.
"$udisksd" --no-debug >"$work/udisksd.log" 2>&1 &
pids+=($!)
wait_for_name org.freedesktop.UDisks2 || exit 1

# The kernel makes no partition devices of an MBR table here by itself.
partx --add "/dev/$loop" 2>/dev/null
udevadm settle --timeout=30
mount_point="$work/mnt"
mount -t ext2 "/dev/${loop}p2" "$mount_point" || { echo "could not mount /dev/${loop}p2" >&2; exit 1; }
udevadm settle --timeout=30

KELVORN_UDISKS_STACK_LOOP=$loop KELVORN_UDISKS_STACK_IMAGE=$image KELVORN_UDISKS_STACK_BIN=$work/bin \
KELVORN_UDISKS_STACK_HOME=$work/home KELVORN_UDISKS_STACK_MOUNT=$mount_point \
KELVORN_UDISKS_STACK_USER=$user KELVORN_UDISKS_STACK_OTHER_USER=$other \
  "$build/tests/udisks/test_udisks" --gtest_filter='UdisksStack.*'
status=$?
if ((status != 0)); then
  for log in udevd dbus polkitd udisksd; do echo "--- $log"; tail -20 "$work/$log.log"; done
fi
exit $status
