# SPDX-License-Identifier: GPL-3.0-or-later
# The tests a Windows build runs under Wine: every test source except those
# that need Linux itself (block and loop devices, mounts, the checkers run as
# child processes, Qt and its settings file; the registry store has its own
# test there). Wine loses the exit codes of Linux programs, so the
# checkers judge the Windows build's images on the Linux side (scripts/windows).
set(KELVORN_LINUX_ONLY_TESTS
  app/
  cli/
  base/disk_safety_test.cpp
  base/plan_test.cpp
  base/system_disk_test.cpp
  ext2_core/image_io_test.cpp
  exfat/exfat_cli_test.cpp
  exfat/exfat_test_tree.cpp
  exfat/exfat_test_volume.cpp
  exfat/exfat_tree_test.cpp
  exfat/exfat_volume_test.cpp
  exfat/loop/
  fat32/fat_4k_test.cpp
  fat32/fat_loop_test.cpp
  job/cancel_run_test.cpp
  job/lock_wait_test.cpp
  job/loop/
  support/system_tools.cpp
  support/image_partitions.cpp)

# Whole test areas that need Linux: the layering and package checks (shell
# scripts), runs of kelvorn-cli as separate processes, the udisks2 service.
set(KELVORN_LINUX_ONLY_AREAS content counterfeit layering package safety udisks)

# Drops the Linux-only files from a list of test sources on Windows, and the
# Windows-only files (*_win32*) elsewhere.
function(kelvorn_portable_sources var)
  set(kept)
  foreach(file ${${var}})
    if(NOT IS_ABSOLUTE ${file})
      set(file ${CMAKE_CURRENT_SOURCE_DIR}/${file})
    endif()
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${file})
    set(keep TRUE)
    if(WIN32)
      foreach(pattern ${KELVORN_LINUX_ONLY_TESTS})
        string(FIND "${rel}" "${pattern}" at)
        if(at EQUAL 0)
          set(keep FALSE)
        endif()
      endforeach()
    elseif(rel MATCHES "_win32")
      set(keep FALSE)
    endif()
    if(keep)
      list(APPEND kept ${file})
    endif()
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()
