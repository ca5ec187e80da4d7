#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The libraries depend one way, as the build links them (the levels below).
# Reads the libraries from the build's layers.txt (each library's source folders,
# the libraries it links, its archive) and fails, naming the line, when
# - a library has no level here, or links a library of its own level or above;
# - a file includes a header of a library that its own library does not link
#   (directly or through the libraries it links), or of a folder no library holds;
# - a file includes a header of a file-system writer (a library that links the
#   FileSystem interface, kelvorn_fs) outside that writer and the registry
#   (kelvorn_registry), the one place above the writers that reaches them;
# - a file outside the table library includes the on-disk records of a table
#   kind (the MBR's, the GPT's): the rest asks the table driver;
# - a file of a library that does not link Qt itself includes a Qt header, or a
#   header that such a library includes does;
# - a file outside a win32/ folder includes a Windows header;
# - a library keeps mutable state outside a call: a mutable static variable in
#   its sources, or a writable variable in its archive that is not declared const
#   (what process_wide_state.txt lists, with its reason, is reported and let pass);
# - a library reads the environment itself, which main() reads once and passes in.
# main() and the tests may keep what they need; they are not libraries here.
set -uo pipefail
root=${1:?usage: check_layers.sh SOURCE_ROOT LAYERS_FILE}
layers=${2:?usage: check_layers.sh SOURCE_ROOT LAYERS_FILE}
[[ -r $layers ]] || { echo "$layers: not readable (configure the build first)"; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# The one-way order, lowest first: a library links only libraries of lower levels.
levels=(
  "kelvorn_version"
  "kelvorn_base"                        # the failure type, records, seams, the disk interface
  "kelvorn_content"                     # the folder scan
  "kelvorn_table"                       # partition tables
  "kelvorn_os_linux kelvorn_os_win32"   # the system's disks
  "kelvorn_disk kelvorn_udisks"         # disk sessions and partition views; the udisks2 service
  "kelvorn_fs"                          # the FileSystem interface
  "kelvorn_fat32 kelvorn_ext2 kelvorn_exfat"  # the file system writers
  "kelvorn_registry"                    # the file systems the program formats
  "kelvorn_job"                         # the format job
  "kelvorn_settings kelvorn_res"
  "kelvorn_ui"                          # the dialogs' logic
  "kelvorn_cli kelvorn_app_lib kelvorn_app_win32"  # the front ends
)
# The headers of the tables' own on-disk records, which only kelvorn_table includes.
table_records=" table/mbr.h table/mbr_table.h table/gpt.h "
cd "$root" || exit 2
status=0

declare -A owner links archive with_qt writer
libraries=()
while read -r lib folders names file; do
  [[ -n $lib ]] || continue
  libraries+=("$lib")
  for folder in ${folders//,/ }; do owner[$folder]=$lib; done
  links[$lib]=${names//,/ }
  links[$lib]=${links[$lib]//-/}
  archive[$lib]=$file
  [[ " ${links[$lib]} " == *" Qt "* ]] && with_qt[$lib]=1
done <"$layers"
for lib in "${libraries[@]}"; do
  [[ $lib != kelvorn_registry && " ${links[$lib]} " == *" kelvorn_fs "* ]] && writer[$lib]=1
done
# A win32/ (or os/linux/) folder that this build leaves out belongs to its parent folder's library.
for folder in */win32 */*/win32 os/linux; do
  parent=${folder%/*}
  [[ -d $folder && -z ${owner[$folder]:-} && -n ${owner[$parent]:-} ]] && owner[$folder]=${owner[$parent]}
done

reachable() {  # reachable LIB: LIB and every library it links, directly or not
  local -A seen=([$1]=1)
  local queue=("$1") lib next
  while ((${#queue[@]})); do
    lib=${queue[0]}; queue=("${queue[@]:1}")
    for next in ${links[$lib]:-}; do
      [[ -n ${seen[$next]:-} ]] || { seen[$next]=1; queue+=("$next"); }
    done
  done
  echo "${!seen[@]}"
}

# State still kept process-wide on purpose, listed with its reason beside this script.
mapfile -t listed < <(grep -v '^\s*\(#\|$\)' "$here/process_wide_state.txt" 2>/dev/null)

refuse() {  # refuse WHAT WHERE
  local entry
  for entry in "${listed[@]}"; do
    if [[ "$2: $1" == *"$entry"* ]]; then
      echo "$2: $1 (listed in process_wide_state.txt)"
      return
    fi
  done
  echo "$2: $1"
  status=1
}

files_of() {  # files_of LIB: the library's sources and headers, main() aside
  local folder
  for folder in "${!owner[@]}"; do
    [[ ${owner[$folder]} == "$1" ]] || continue
    find "$folder" -maxdepth 1 -type f \( -name '*.cpp' -o -name '*.h' \) ! -name main.cpp
  done | sort
}

check_includes() {  # check_includes LIB FILE
  local lib=$1 file=$2 line path folder from
  local allowed=" $(reachable "$lib") "
  while IFS=: read -r line path; do
    path=${path#*\"}; path=${path%%\"*}
    folder=${path%/*}
    [[ $folder != "$path" ]] || continue
    from=${owner[$folder]:-}
    if [[ -z $from ]]; then
      refuse "includes $path, of a folder no library of the build holds" "$file:$line"
    elif [[ $allowed != *" $from "* ]]; then
      refuse "includes $path of $from, which $lib does not link" "$file:$line"
    elif [[ -n ${writer[$from]:-} && $lib != "$from" && $lib != kelvorn_registry ]]; then
      refuse "includes $path of the writer $from, which only the file-system registry reaches" "$file:$line"
    elif [[ $from == kelvorn_table && $lib != kelvorn_table && $table_records == *" $path "* ]]; then
      refuse "includes $path, a table kind's records, which only kelvorn_table reads" "$file:$line"
    elif [[ -n ${with_qt[$from]:-} && -z ${with_qt[$lib]:-} ]] && grep -q '#include\s*<Q' "$path" 2>/dev/null; then
      refuse "includes $path, which brings Qt into $lib" "$file:$line"
    fi
  done < <(grep -n '^\s*#\s*include\s*"' "$file")
}

check_headers() {  # check_headers LIB FILE
  local hits
  if [[ -z ${with_qt[$1]:-} ]]; then
    hits=$(grep -nP '^\s*#\s*include\s*<Q' "$2") && refuse "uses Qt, which $1 does not link: ${hits%%$'\n'*}" "$2"
  fi
  if [[ $2 != */win32/* ]]; then
    hits=$(grep -niP '^\s*#\s*include\s*<(windows|winioctl|winuser|winbase|commctrl|commdlg|shellapi|shlobj|objbase|rpc|setupapi|dbt)\.h>' "$2") &&
      refuse "includes a Windows header outside a win32/ folder: ${hits%%$'\n'*}" "$2"
  fi
}

# A static variable (a declaration without a parameter list) that is neither
# const nor constexpr.
check_static_state() {  # check_static_state FILE
  local hits
  hits=$(grep -nP '^\s*(inline\s+)?static\s+(?!const\b|constexpr\b)(thread_local\s+)?[^()]*(;|=)' "$1") &&
    refuse "keeps mutable static state: ${hits%%$'\n'*}" "$1"
}

# getenv and its kin: the environment is main()'s to read (read_run_context).
check_environment() {  # check_environment FILE
  local hits
  hits=$(grep -nP '\b(getenv|secure_getenv|_wgetenv|GetEnvironmentVariable[AW]?)\s*\(' "$1") &&
    refuse "reads the environment, which main() reads and passes in: ${hits%%$'\n'*}" "$1"
}

# Our writable variables in the archive (data and zero-filled sections) whose
# declaration in the library's sources is not const: state that outlives a call.
# (What Qt's code generators add, and the standard library's own, are theirs.)
check_archive_state() {  # check_archive_state LIB
  local lib=$1 symbol name sources
  [[ -r ${archive[$lib]} ]] || { refuse "archive not built" "${archive[$lib]}"; return; }
  mapfile -t sources < <(files_of "$lib")
  while read -r symbol; do
    name=${symbol##*::}
    name=${name%%[*}
    grep -qP "\b(const|constexpr)\b[^;(]*\b\Q$name\E\b" "${sources[@]}" ||
      refuse "keeps mutable state in $symbol" "${archive[$lib]##*/}"
  done < <(nm -C --defined-only "${archive[$lib]}" 2>/dev/null |
             awk '$2 ~ /^[bBdDuV]$/ { $1 = ""; $2 = ""; sub(/^  /, ""); print }' |
             grep -E '^kelvorn::' | grep -vE '^(vtable for|typeinfo|VTT for|guard variable)|::staticMetaObject$' | sort -u)
}

declare -A level
for ((n = 0; n < ${#levels[@]}; n++)); do
  for lib in ${levels[n]}; do level[$lib]=$n; done
done

check_level() {  # check_level LIB: what it links lies below it
  local lib=$1 next
  if [[ -z ${level[$lib]:-} ]]; then
    refuse "$lib has no level in the order of the libraries" "layers.txt"
    return
  fi
  for next in ${links[$lib]:-}; do
    [[ $next == Qt ]] && continue
    if [[ -z ${level[$next]:-} ]]; then
      refuse "$lib links $next, which has no level in the order of the libraries" "layers.txt"
    elif ((level[$next] >= level[$lib])); then
      refuse "$lib links $next, which is not below it" "layers.txt"
    fi
  done
}

for lib in "${libraries[@]}"; do
  [[ $lib == kelvorn_test_support ]] && continue
  check_level "$lib"
  while read -r file; do
    check_includes "$lib" "$file"
    check_headers "$lib" "$file"
    check_static_state "$file"
    check_environment "$file"
  done < <(files_of "$lib")
  check_archive_state "$lib"
done

exit $status
