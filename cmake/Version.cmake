# SPDX-License-Identifier: GPL-3.0-or-later
# The one version of the build: project(VERSION) in CMakeLists.txt, handed to
# the code as KELVORN_VERSION in the generated kelvorn_version.h.
configure_file(${CMAKE_CURRENT_LIST_DIR}/kelvorn_version.h.in
               ${PROJECT_BINARY_DIR}/generated/kelvorn_version.h @ONLY)
add_library(kelvorn_version INTERFACE)
target_include_directories(kelvorn_version INTERFACE ${PROJECT_BINARY_DIR}/generated)

# The day this version was released, for the package's changelog, the
# AppStream release entry and the manual pages' footer: change it together
# with the version.
set(KELVORN_RELEASE_DATE 2026-12-16)
