# The packages a user downloads, made by the target "packages" (cmake --workflow --preset
# package): Pellion2-VERSION-windows.zip for Layout and pellion2-VERSION-linux-x86_64.tar.gz.
# Each unpacks into one folder of its own name; each tool finds its plug-in beside itself.
# The Windows files come from the Windows build trees PELLION2_WINDOWS_BUILD_DIR (32-bit) and
# PELLION2_WINDOWS64_BUILD_DIR (64-bit), each configured with its preset the first time and
# brought up to date before each packaging.

# The Windows package's folders, one for the Layouts of each width, each holding the DLL
# those Layouts load and the tool that loads it: a Layout loads a DLL of its own width alone.
set(PELLION2_WINDOWS32_FOLDER "Layout-32-bit-7.5-to-2015")
set(PELLION2_WINDOWS64_FOLDER "Layout-64-bit-9.6-to-2025")

# The packages, one row each: name | archive | the folder it unpacks into | its tool's name,
# as the pages' commands run it from the package's folder | line endings of its text files |
# the strip program for its binaries (x86_64 binutils read the 32-bit DLL too).
find_program(PELLION2_MINGW_STRIP x86_64-w64-mingw32-strip)
set(PELLION2_PACKAGES
  "windows|Pellion2-${PELLION2_VERSION}-windows.zip|Pellion2-${PELLION2_VERSION}-windows|${PELLION2_WINDOWS32_FOLDER}\\pellion2.exe|crlf|${PELLION2_MINGW_STRIP}"
  "linux|pellion2-${PELLION2_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}.tar.gz|pellion2-${PELLION2_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}|./pellion2|lf|${CMAKE_STRIP}")

# What the packages hold, one row a file: the packages (a list, with ","), the file, where it
# goes in the package, and how: "binary" (copied, then stripped of symbols and debug
# information, which name the build machine's folders), "text" (a text of the source tree,
# with the package's line endings and the tool named as the package names it), "template"
# (the same after @VARIABLE@ is filled in), "copy" (as it is).
set(windows_bin ${PELLION2_WINDOWS_BUILD_DIR}/bin)
set(windows64_bin ${PELLION2_WINDOWS64_BUILD_DIR}/bin)
set(PELLION2_PACKAGE_FILES
  "windows|${windows_bin}/Pellion2.p|${PELLION2_WINDOWS32_FOLDER}/Pellion2.p|binary"
  "windows|${windows_bin}/pellion2.exe|${PELLION2_WINDOWS32_FOLDER}/pellion2.exe|binary"
  "windows|${windows64_bin}/Pellion2.p|${PELLION2_WINDOWS64_FOLDER}/Pellion2.p|binary"
  "windows|${windows64_bin}/pellion2.exe|${PELLION2_WINDOWS64_FOLDER}/pellion2.exe|binary"
  "linux|$<TARGET_FILE:pellion2>|pellion2|binary"
  "linux|$<TARGET_FILE:Pellion2>|Pellion2.p|binary"
  "linux|$<TARGET_FILE:Pellion2_x64>|x64/Pellion2.p|binary"
  "windows|packaging/README-windows.txt.in|README.txt|template"
  "linux|packaging/README-linux.txt.in|README.txt|template"
  "windows,linux|LICENSE|LICENSE.txt|text"
  "windows,linux|packaging/notices/CLI11.txt|notices/CLI11.txt|text"
  "windows,linux|packaging/notices/nlohmann-json.txt|notices/nlohmann-json.txt|text"
  "windows,linux|packaging/notices/gcc-runtime.txt|notices/gcc-runtime.txt|text"
  "windows|packaging/notices/mingw-w64-runtime.txt|notices/mingw-w64-runtime.txt|text"
  "windows,linux|docs/tool.md|docs/tool.txt|text"
  "windows,linux|docs/scene-files.md|docs/scene-files.txt|text"
  "windows,linux|docs/plan.md|docs/plan.txt|text"
  "windows,linux|docs/host.md|docs/host.txt|text"
  "windows,linux|docs/character_plan.svg|docs/character_plan.svg|copy"
  "windows,linux|docs/figure_chains_plan.svg|docs/figure_chains_plan.svg|copy"
  "windows,linux|examples/character.lws|examples/character.lws|copy"
  "windows,linux|examples/character.lwo|examples/character.lwo|copy"
  "windows,linux|examples/character.json|examples/character.json|copy"
  "windows,linux|examples/leg.json|examples/leg.json|copy"
  "windows,linux|examples/figure.lwo|examples/figure.lwo|copy"
  "windows,linux|examples/figure.lws|examples/figure.lws|copy"
  "windows,linux|examples/project/Scenes/walk.lws|examples/project/Scenes/walk.lws|copy"
  "windows,linux|examples/project/Scenes/walk_v5.lws|examples/project/Scenes/walk_v5.lws|copy"
  "windows,linux|examples/project/Scenes/sets/stage.lws|examples/project/Scenes/sets/stage.lws|copy"
  "windows,linux|examples/project/Objects/character.lwo|examples/project/Objects/character.lwo|copy")

# Without both Windows build trees, the Linux package alone.
if(NOT PELLION2_WINDOWS_BUILD_DIR OR NOT PELLION2_WINDOWS64_BUILD_DIR)
  if(PELLION2_WINDOWS_BUILD_DIR OR PELLION2_WINDOWS64_BUILD_DIR)
    message(STATUS "The Windows package takes both Windows build trees; with one, it is not made")
  endif()
  list(FILTER PELLION2_PACKAGES EXCLUDE REGEX "^windows[|]")
endif()

set(PELLION2_PACKAGE_DIR ${CMAKE_BINARY_DIR}/packages)
set(manifest)
foreach(row ${PELLION2_PACKAGE_FILES})
  string(REPLACE "|" ";" row "${row}")
  list(GET row 1 from)
  if(NOT from MATCHES "^(/|\\$<)")
    set(from ${CMAKE_SOURCE_DIR}/${from})
    list(REMOVE_AT row 1)
    list(INSERT row 1 ${from})
  endif()
  list(JOIN row "|" row)
  string(APPEND manifest "${row}\n")
endforeach()
file(GENERATE OUTPUT ${PELLION2_PACKAGE_DIR}/files.txt CONTENT "${manifest}")
list(JOIN PELLION2_PACKAGES "\n" packages)
file(GENERATE OUTPUT ${PELLION2_PACKAGE_DIR}/packages.txt CONTENT "${packages}\n")

add_custom_target(packages
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUT=${PELLION2_PACKAGE_DIR}
    -DPELLION2_VERSION=${PELLION2_VERSION} "-DPELLION2_COPYRIGHT=${PELLION2_COPYRIGHT}"
    -DPELLION2_WINDOWS32_FOLDER=${PELLION2_WINDOWS32_FOLDER}
    -DPELLION2_WINDOWS64_FOLDER=${PELLION2_WINDOWS64_FOLDER}
    -P ${CMAKE_SOURCE_DIR}/cmake/make_packages.cmake
  COMMENT "Making the packages in ${PELLION2_PACKAGE_DIR}"
  VERBATIM)
add_dependencies(packages pellion2 Pellion2 Pellion2_x64)
if(PELLION2_WINDOWS_BUILD_DIR AND PELLION2_WINDOWS64_BUILD_DIR)
  foreach(tree "windows|${PELLION2_WINDOWS_BUILD_DIR}" "windows64|${PELLION2_WINDOWS64_BUILD_DIR}")
    string(REPLACE "|" ";" tree "${tree}")
    list(GET tree 0 preset)
    list(GET tree 1 dir)
    add_custom_target(pellion2_${preset}_tree
      COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DTREE=${dir} -DPRESET=${preset}
        -P ${CMAKE_SOURCE_DIR}/cmake/build_windows_tree.cmake
      COMMENT "Bringing the ${preset} build tree ${dir} up to date"
      USES_TERMINAL VERBATIM)
    add_dependencies(packages pellion2_${preset}_tree)
  endforeach()
endif()
