# The Windows programs that coordinators receive, in the release zip that
# scripts/release writes, and what they carry for it:
# - the version resource that Explorer's Properties show (file and product
#   version, product name, a description in Spanish), from the project's
#   VERSION: the number `transvelmar --version` prints and the zip is named
#   after;
# - no debugging information (a tenth of the size);
# - a link map (release/NAME.map in the build folder), from which
#   scripts/release learns which libraries went into the program and so
#   whose licences it carries.
# The files a release holds are listed in release/files.txt in the build
# folder; the target `tvi_release` builds them.
if(NOT PROJECT_VERSION_MAJOR MATCHES "^[0-9]+$" OR NOT PROJECT_VERSION_MINOR MATCHES "^[0-9]+$"
   OR NOT PROJECT_VERSION_PATCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "The project's VERSION needs three numbers (major.minor.patch): ${PROJECT_VERSION}")
endif()
enable_language(RC)
set(TVI_RELEASE_DIR ${CMAKE_BINARY_DIR}/release)
file(MAKE_DIRECTORY ${TVI_RELEASE_DIR})
add_custom_target(tvi_release)

#   tvi_shipped_program(TARGET "Descripción en castellano")
function(tvi_shipped_program target description)
  set(TVI_FILE_NAME ${target}.exe)
  set(TVI_DESCRIPTION "${description}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  target_link_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-s> -Wl,-Map=${TVI_RELEASE_DIR}/${target}.map)
  tvi_release_files(${target} $<TARGET_FILE:${target}>)
endfunction()

#   tvi_release_files(TARGET FILE...): FILEs, made by TARGET, go in the zip.
function(tvi_release_files target)
  add_dependencies(tvi_release ${target})
  set_property(GLOBAL APPEND PROPERTY TVI_RELEASE_FILES ${ARGN})
endfunction()

# Called once every program is declared: writes the list of the files.
function(tvi_release_list)
  get_property(files GLOBAL PROPERTY TVI_RELEASE_FILES)
  list(JOIN files "\n" lines)
  file(GENERATE OUTPUT ${TVI_RELEASE_DIR}/files.txt CONTENT "${lines}\n")
endfunction()
