#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The libraries depend one way: platform <- disk <- fat32, ext2 <- job <- ui <- cli, app.
# Fails, naming the line, when a file includes a header of a layer above its own,
# when a library below the front ends uses Qt (the settings store aside), or when
# the disk, FAT32 or ext2 code keeps mutable state in a global or a function static.
set -uo pipefail
root=${1:-$(dirname "$0")/../..}
cd "$root" || exit 2
status=0

refuse() {  # refuse DESCRIPTION FILES... -- PATTERN (a Perl regular expression)
  local what=$1; shift
  local files=()
  while [[ $1 != -- ]]; do files+=("$1"); shift; done
  shift
  local hits
  hits=$(grep -nP "$1" "${files[@]}" 2>/dev/null)
  if [[ -n $hits ]]; then
    echo "$what:"
    echo "$hits"
    status=1
  fi
}

disk_files=(job/disk.h job/disk.cpp job/disk_session.h job/disk_session.cpp job/partition_view.h
            job/partition_view.cpp job/mbr_disk.h job/mbr_reader.cpp job/mbr_writer.cpp job/partition_table.h
            job/partition_table.cpp job/plan.h job/plan.cpp job/size_rules.h job/size_rules.cpp
            job/disk_layout_types.h)
job_only='#include "job/(format_job|format_entry|format_entries|format_host|job_host|disk_list|settings_store)'

refuse "platform/ includes a layer above it" platform/*.h platform/*.cpp -- '#include "(job|fat32|ext2|cli|app)/'
refuse "the disk library includes a layer above it" "${disk_files[@]}" -- "#include \"(fat32|ext2|cli|app)/|$job_only"
refuse "fat32/ or ext2/ includes the format job" fat32/*.h fat32/*.cpp ext2/*.h ext2/*.cpp -- \
  "#include \"(cli|app)/|$job_only"
refuse "fat32/ and ext2/ do not include each other" fat32/*.h fat32/*.cpp -- '#include "ext2/'
refuse "fat32/ and ext2/ do not include each other" ext2/*.h ext2/*.cpp -- '#include "fat32/'
refuse "platform/udisks2/ includes a layer above the platform" platform/udisks2/* -- \
  '#include "(job|fat32|ext2|cli|app)/'
refuse "only the front ends use the udisks2 provider" platform/*.h platform/*.cpp job/* fat32/* ext2/* -- \
  '#include "platform/udisks2/'
refuse "the udisks2 provider's headers carry no Qt" platform/udisks2/*.h -- '#include <Q'
refuse "the format job includes a front end" job/*.h job/*.cpp -- '#include "(ui|cli|app)/'
refuse "a layer below the dialogs' logic includes it" platform/*.h platform/*.cpp platform/udisks2/* fat32/* ext2/* -- \
  '#include "ui/'
refuse "the dialogs' logic includes a front end" ui/*.h ui/*.cpp -- '#include "(cli|app)/'
refuse "the dialogs' logic uses Qt or Windows headers" ui/*.h ui/*.cpp -- \
  '#include\s*<(Q|windows\.h|winuser\.h|commctrl\.h)'
refuse "production code includes test support" platform/* job/* fat32/* ext2/* ui/* cli/*.cpp cli/*.h app/*.cpp app/*.h \
  app/win32/* -- \
  '#include "tests/'
refuse "Qt below the front ends (only the settings store may use it)" platform/*.h platform/*.cpp "${disk_files[@]}" \
  fat32/*.h fat32/*.cpp ext2/*.h ext2/*.cpp job/format_*.h job/format_*.cpp job/job_host.h job/disk_list.* -- '#include <Q'
# Mutable state outside a call: a static variable (a declaration without a
# parameter list) that is neither const nor constexpr.
refuse "mutable static state in the disk, FAT32, ext2 or dialog-logic code" "${disk_files[@]}" fat32/*.h fat32/*.cpp ext2/*.h \
  ext2/*.cpp ui/*.h ui/*.cpp -- '^\s*(inline\s+)?static\s+(?!const\b|constexpr\b)(thread_local\s+)?[^()]*(;|=)'

exit $status
