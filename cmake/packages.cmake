# The packages a user downloads, made by the target "packages" (cmake --workflow --preset
# package): Pellion2-VERSION-windows.zip for Layout and pellion2-VERSION-linux-x86_64.tar.gz.
# Each unpacks into one folder of its own name; the tool finds the plug-in beside itself.
# The Windows files come from the Windows build tree PELLION2_WINDOWS_BUILD_DIR, configured
# with the windows preset the first time and brought up to date before each packaging.

# The packages, one row each: name | archive | the folder it unpacks into | its tool's name |
# line endings of its text files | the strip program for its binaries.
find_program(PELLION2_WINDOWS_STRIP i686-w64-mingw32-strip)
set(PELLION2_PACKAGES
  "windows|Pellion2-${PELLION2_VERSION}-windows.zip|Pellion2-${PELLION2_VERSION}-windows|pellion2.exe|crlf|${PELLION2_WINDOWS_STRIP}"
  "linux|pellion2-${PELLION2_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}.tar.gz|pellion2-${PELLION2_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}|./pellion2|lf|${CMAKE_STRIP}")

# What the packages hold, one row a file: the packages (a list, with ","), the file, where it
# goes in the package, and how: "binary" (copied, then stripped of symbols and debug
# information, which name the build machine's folders), "text" (a text of the source tree,
# with the package's line endings and the tool named as the package names it), "template"
# (the same after @VARIABLE@ is filled in), "copy" (as it is).
set(windows_bin ${PELLION2_WINDOWS_BUILD_DIR}/bin)
set(PELLION2_PACKAGE_FILES
  "windows|${windows_bin}/Pellion2.p|Pellion2.p|binary"
  "windows|${windows_bin}/pellion2.exe|pellion2.exe|binary"
  "linux|$<TARGET_FILE:pellion2>|pellion2|binary"
  "linux|$<TARGET_FILE:Pellion2>|Pellion2.p|binary"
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

# Without a Windows build tree, the Linux package alone.
if(NOT PELLION2_WINDOWS_BUILD_DIR)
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

if(PELLION2_WINDOWS_BUILD_DIR)
  add_custom_target(pellion2_windows_tree
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DTREE=${PELLION2_WINDOWS_BUILD_DIR}
      -P ${CMAKE_SOURCE_DIR}/cmake/build_windows_tree.cmake
    COMMENT "Bringing the Windows build tree ${PELLION2_WINDOWS_BUILD_DIR} up to date"
    USES_TERMINAL VERBATIM)
endif()
add_custom_target(packages
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUT=${PELLION2_PACKAGE_DIR}
    -DPELLION2_VERSION=${PELLION2_VERSION} "-DPELLION2_COPYRIGHT=${PELLION2_COPYRIGHT}"
    -P ${CMAKE_SOURCE_DIR}/cmake/make_packages.cmake
  COMMENT "Making the packages in ${PELLION2_PACKAGE_DIR}"
  VERBATIM)
add_dependencies(packages pellion2 Pellion2)
if(PELLION2_WINDOWS_BUILD_DIR)
  add_dependencies(packages pellion2_windows_tree)
endif()
