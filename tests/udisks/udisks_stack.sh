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

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=disk_services.sh
source "$here/disk_services.sh"
services_check
for tool in partx mount umount useradd userdel groupadd groupdel runuser sfdisk fsck.fat e2fsck blkid; do
  command -v "$tool" >/dev/null || skip "$tool is missing"
done
for program in "$build/cli/kelvorn-cli" "$build/tests/udisks/test_udisks"; do
  [[ -x $program ]] || skip "$program is not built"
done

group=kelvorn-udisks
user=kelvorn-udisks-ok
other=kelvorn-udisks-no
udev_rule=/run/udev/rules.d/99-kelvorn-udisks-test.rules
polkit_rule=/etc/polkit-1/rules.d/49-kelvorn-udisks-test.rules
loop=
made_users=

cleanup() {
  [[ -n ${mount_point:-} ]] && mountpoint -q "$mount_point" && umount "$mount_point"
  rm -f "$udev_rule"
  services_stop
  # Partitions added by hand outlive the loop device's detach and would meet
  # the next image attached to it.
  [[ -n $loop ]] && { partx --delete "/dev/$loop" 2>/dev/null; losetup -d "/dev/$loop"; }
  rm -f "$polkit_rule"
  if [[ -n $made_users ]]; then
    userdel "$user" 2>/dev/null
    userdel "$other" 2>/dev/null
    groupdel "$group" 2>/dev/null
  fi
  [[ -n ${work:-} ]] && rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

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
echo "SUBSYSTEM==\"block\", KERNEL==\"$loop|${loop}p*\", ENV{UDISKS_SYSTEM}=\"0\"" >"$udev_rule"
cat >"$polkit_rule" <<RULE
polkit.addRule(function(action, subject) {
  var allowed = ["org.freedesktop.udisks2.open-device", "org.freedesktop.udisks2.rescan",
                 "org.freedesktop.udisks2.filesystem-unmount-others", "org.freedesktop.udisks2.modify-device"];
  if (allowed.indexOf(action.id) >= 0 && subject.isInGroup("$group")) return polkit.Result.YES;
});
RULE
chmod 644 "$polkit_rule"

services_start "$work" || exit 1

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
((status != 0)) && services_show_logs
exit $status
