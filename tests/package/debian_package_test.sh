#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package with scripts/package from this build folder and
# judges it: lintian reports no errors, the menu entry and the AppStream file
# validate, the package lists every file it must hold under /usr, and the
# programs unpacked into a temporary root run: kelvorn-cli shows the build's
# version and formats an image that fsck.fat and e2fsck accept, both manual
# pages render, and the bash completion completes commands, options, drive
# numbers and file names. Exits 77 (skipped) when a tool is missing.
# Usage: debian_package_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2

for tool in cpack dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli man scdoc \
            fsck.fat e2fsck sfdisk; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done
[[ -f /usr/share/bash-completion/bash_completion ]] || { echo "SKIP: bash-completion is missing"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

deb=$(KELVORN_BUILD_DIR=$build_dir "$source_dir/scripts/package" 2>"$work/package.log" | tail -n 1) || {
  cat "$work/package.log"; echo "FAIL: scripts/package failed"; exit 1; }
echo "package: $deb"
version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg --print-architecture)
[[ $(basename "$deb") == "kelvorn_${version}_${arch}.deb" ]] || fail "package file name $(basename "$deb")"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "Depends lacks the Qt libraries: $(dpkg-deb -f "$deb" Depends)"

# lintian: no errors (warnings and notes are shown).
if ! lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1; then
  fail "lintian reports errors"
fi
cat "$work/lintian.txt"

# The files the package must hold, at the distribution's paths.
dpkg-deb -c "$deb" | awk '{ print substr($6, 2) }' >"$work/contents.txt"
for path in \
    /usr/bin/kelvorn /usr/bin/kelvorn-cli \
    /usr/share/applications/kelvorn.desktop \
    /usr/share/metainfo/org.kelvorn.kelvorn.metainfo.xml \
    /usr/share/icons/hicolor/scalable/apps/kelvorn.svg \
    /usr/share/icons/hicolor/16x16/apps/kelvorn.png /usr/share/icons/hicolor/32x32/apps/kelvorn.png \
    /usr/share/icons/hicolor/48x48/apps/kelvorn.png /usr/share/icons/hicolor/256x256/apps/kelvorn.png \
    /usr/share/man/man1/kelvorn.1.gz /usr/share/man/man1/kelvorn-cli.1.gz \
    /usr/share/bash-completion/completions/kelvorn-cli \
    /usr/share/kelvorn/translations/kelvorn_de.qm \
    /usr/share/doc/kelvorn/copyright /usr/share/doc/kelvorn/changelog.gz; do
  grep -qx -- "$path" "$work/contents.txt" || fail "the package lacks $path"
done
if grep -v '^/usr/' "$work/contents.txt" | grep -qvx '/'; then
  fail "files outside /usr: $(grep -v '^/usr/' "$work/contents.txt" | grep -vx '/' | tr '\n' ' ')"
fi

# Unpacked into a temporary root.
root=$work/root
dpkg -x "$deb" "$root"
grep -q 'GPL-3' "$root/usr/share/doc/kelvorn/copyright" || fail "the copyright file names no GPL-3 licence"
desktop-file-validate "$root/usr/share/applications/kelvorn.desktop" || fail "desktop-file-validate"
grep -q '^Exec=.*/usr/bin/kelvorn$' "$root/usr/share/applications/kelvorn.desktop" \
  || fail "the menu entry does not start /usr/bin/kelvorn"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.kelvorn.kelvorn.metainfo.xml" || fail "appstreamcli validate"
grep -q "release version=\"$version\"" "$root/usr/share/metainfo/org.kelvorn.kelvorn.metainfo.xml" \
  || fail "the AppStream release is not $version"

cli=$root/usr/bin/kelvorn-cli
[[ $("$cli" --version) == "kelvorn-cli $version" ]] || fail "kelvorn-cli --version says '$("$cli" --version)'"

# A stick image formatted by the unpacked program passes the checkers.
image=$work/stick.img
if "$cli" format --image "$image" --size 256M --partitions fat32:BOOT,ext2:ROOT --yes \
     --settings "$work/kelvorn.ini" >"$work/format.log" 2>&1; then
  n=0
  while read -r start size type; do
    n=$((n + 1))
    part=$work/part$n.img
    dd if="$image" of="$part" bs=512 skip="$start" count="$size" conv=sparse status=none
    case $type in
      b | c) fsck.fat -n "$part" >"$work/fsck$n.log" 2>&1 || { cat "$work/fsck$n.log"; fail "fsck.fat -n on partition $n"; } ;;
      83) e2fsck -fn "$part" >"$work/fsck$n.log" 2>&1 || { cat "$work/fsck$n.log"; fail "e2fsck -fn on partition $n"; } ;;
      *) fail "partition $n has type $type" ;;
    esac
  done < <(sfdisk --dump "$image" | sed -n 's/.*start= *\([0-9]*\), size= *\([0-9]*\), type=\([0-9a-f]*\).*/\1 \2 \3/p')
  [[ $n -eq 2 ]] || fail "the image holds $n partitions, not 2"
else
  cat "$work/format.log"
  fail "the unpacked kelvorn-cli could not format an image"
fi

# Both manual pages render without warnings.
for page in kelvorn kelvorn-cli; do
  file=$root/usr/share/man/man1/$page.1.gz
  if ! MANWIDTH=80 man --warnings -l "$file" >"$work/$page.txt" 2>"$work/$page.err" || [[ -s $work/$page.err ]]; then
    cat "$work/$page.err"; fail "man -l $page.1"
  fi
  grep -q "^NAME" "$work/$page.txt" && grep -q "^SYNOPSIS" "$work/$page.txt" || fail "$page(1) has no NAME or SYNOPSIS"
done

# Bash completion, driven as bash drives it, with two image disks as the drives.
mkdir "$work/disks" "$work/files"
truncate -s 64M "$work/disks/disk1.img" "$work/disks/disk3.fixed.img"
touch "$work/files/stick.img"
complete_line() {  # complete_line WORD...: the completions of the last word
  (cd "$work/files" && KELVORN_IMAGE_DIR=$work/disks bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _kelvorn_cli "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' \
    bash "$root/usr/share/bash-completion/completions/kelvorn-cli" "$@")
}
expect_completion() {  # expect_completion "EXPECTED " WORD...
  local expected=$1 got
  shift
  got=$(complete_line "$@")
  [[ $got == "$expected" ]] || fail "completion of '$*': got '$got', expected '$expected'"
}
expect_completion "format " "$cli" fo
expect_completion "--help --version format list plan " "$cli" ""
expect_completion "--image " "$cli" format --im
expect_completion "--default --different-sizes " "$cli" plan --d
expect_completion "1 " "$cli" format ""
expect_completion "1 3 " "$cli" format --all ""
expect_completion "stick.img " "$cli" format --image st
expect_completion "stick.img " "$cli" format --settings=st
expect_completion "4096 512 " "$cli" format --image x --sector-size ""

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "the package $(basename "$deb") passed every check"
