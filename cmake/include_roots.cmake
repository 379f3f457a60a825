# Each target sees only the project folders it may include. pellion2_include_root links the
# listed paths (folders or files, relative to the source tree) into a folder of the target's
# own in the build tree, and makes that folder the target's include directory. Includes keep
# their full project paths ("host/model/scene.h"), and a path outside the list is simply not
# found; the layering test checks the same rule on the sources themselves.
# A target's PRIVATE paths get a root of their own, so that its users see only its PUBLIC ones.
function(pellion2_include_root target scope)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${target})
  if(scope STREQUAL "PRIVATE")
    string(APPEND root "-private")
  endif()
  foreach(path ${ARGN})
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${path})
      message(FATAL_ERROR "pellion2_include_root(${target}): no ${path} in the source tree")
    endif()
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT IS_SYMLINK ${root}/${path})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()
