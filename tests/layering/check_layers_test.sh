#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The layering check on a small tree of its own: a clean tree passes, and each
# kind of fault fails with a line that names it.
set -uo pipefail
check=$(cd "$(dirname "$0")" && pwd)/check_layers.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

make_tree() {  # a base library, a table and a disk library above it, a writer beside them, all clean
  rm -rf "$work/src" && mkdir -p "$work/src/base" "$work/src/table" "$work/src/disk" "$work/src/job" "$work/src/fs" \
    "$work/src/fat32"
  echo '#pragma once' >"$work/src/base/device.h"
  echo '#pragma once' >"$work/src/table/mbr.h"
  echo '#pragma once' >"$work/src/table/table_driver.h"
  echo '#pragma once' >"$work/src/fat32/fat.h"
  printf '#include "base/device.h"\n#include "table/table_driver.h"\nnamespace kelvorn { int twice(int x) { return 2 * x; } }\n' \
    >"$work/src/disk/disk.cpp"
  echo '#pragma once' >"$work/src/job/job.h"
}

build_archives() {
  local lib
  for lib in base disk; do
    printf 'namespace kelvorn { int %s_code() { return 1; } }\n' "$lib" >"$work/$lib.cpp"
    g++ -c -o "$work/$lib.o" "$work/$lib.cpp" && ar rcs "$work/lib$lib.a" "$work/$lib.o"
  done
  cat >"$work/layers.txt" <<LAYERS
kelvorn_base base - $work/libbase.a
kelvorn_table table kelvorn_base $work/libbase.a
kelvorn_disk disk kelvorn_table $work/libdisk.a
kelvorn_fs fs kelvorn_disk $work/libdisk.a
kelvorn_fat32 fat32 kelvorn_fs $work/libdisk.a
kelvorn_registry - kelvorn_fat32 $work/libdisk.a
kelvorn_job job kelvorn_disk,kelvorn_registry $work/libdisk.a
LAYERS
}

expect() {  # expect pass|fail WHAT [TEXT]
  local output verdict=pass
  output=$(bash "$check" "$work/src" "$work/layers.txt" 2>&1) || verdict=fail
  if [[ $verdict != "$1" || ( -n ${3:-} && $output != *"$3"* ) ]]; then
    echo "FAILED: $2: expected $1${3:+ with \"$3\"}, got $verdict:"
    echo "$output"
    failures=$((failures + 1))
  else
    echo "ok: $2"
  fi
}

build_archives

make_tree
expect pass "a clean tree"

make_tree
echo '#include "job/job.h"' >>"$work/src/disk/disk.cpp"
expect fail "an include against the direction" "includes job/job.h of kelvorn_job, which kelvorn_disk does not link"

make_tree
echo '#include "fat32/fat.h"' >>"$work/src/job/job.h"
expect fail "a writer's header past the registry" "includes fat32/fat.h of the writer kelvorn_fat32, which only the file-system registry reaches"

make_tree
echo '#include "table/mbr.h"' >>"$work/src/disk/disk.cpp"
expect fail "a table kind's records past the table library" "includes table/mbr.h, a table kind's records, which only kelvorn_table reads"

make_tree
echo '#include "tests/support/memory_disk.h"' >>"$work/src/disk/disk.cpp"
expect fail "an include of a folder no library holds" "of a folder no library of the build holds"

make_tree
echo '#include <QString>' >>"$work/src/disk/disk.cpp"
expect fail "Qt in a library that does not link it" "uses Qt, which kelvorn_disk does not link"

make_tree
echo '#include <windows.h>' >>"$work/src/disk/disk.cpp"
expect fail "a Windows header outside win32/" "includes a Windows header outside a win32/ folder"

make_tree
printf 'int& counter() {\n  static int n;\n  return n;\n}\n' >>"$work/src/disk/disk.cpp"
expect fail "a function's mutable static" "keeps mutable static state"

make_tree
printf '#include <cstdlib>\nconst char* folder() { return std::getenv("FOLDER"); }\n' >>"$work/src/disk/disk.cpp"
expect fail "a library reading the environment" "reads the environment, which main() reads and passes in"

make_tree
cp "$work/layers.txt" "$work/layers.clean"
sed -i 's/^kelvorn_base base -/kelvorn_base base kelvorn_disk/' "$work/layers.txt"
expect fail "a library that links one above it" "kelvorn_base links kelvorn_disk, which is not below it"
sed 's/^kelvorn_job /kelvorn_jobs /' "$work/layers.clean" >"$work/layers.txt"
expect fail "a library the order does not place" "kelvorn_jobs has no level in the order of the libraries"
cp "$work/layers.clean" "$work/layers.txt"

make_tree
printf 'namespace kelvorn { int calls; }\n' >"$work/disk.cpp"
g++ -c -o "$work/disk.o" "$work/disk.cpp" && ar rcs "$work/libdisk.a" "$work/disk.o"
expect fail "a writable global in the archive" "keeps mutable state in kelvorn::calls"

exit $((failures > 0))
