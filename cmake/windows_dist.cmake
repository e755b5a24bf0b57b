# The Windows download, build-windows/tarnwick-windows.zip: the programs, the library and a README for Windows
# users, under one folder. Built by the target windows_dist (`make windows-dist`).

# Every file of the download, as SOURCE|PATH-IN-THE-FOLDER: the one list to extend.
set(windowsDistFiles
  "$<TARGET_FILE:intro>|intro.exe"
  "$<TARGET_FILE:xmplay>|xmplay.exe"
  "${CMAKE_SOURCE_DIR}/docs/windows/README.txt|README.txt"
  "${CMAKE_SOURCE_DIR}/include/tarnwick/xm.h|include/tarnwick/xm.h"
  "$<TARGET_FILE:tarnwick-xm>|lib/libtarnwick-xm.a"
  "${CMAKE_BINARY_DIR}/music/tarnwick-xm.pc|lib/pkgconfig/tarnwick-xm.pc"
  "${CMAKE_BINARY_DIR}/windows_dist/tarnwick-xm.def|lib/tarnwick-xm.def"
  "${CMAKE_SOURCE_DIR}/examples/xm_render.c|examples/xm_render.c"
)

set(windowsDistName tarnwick-windows)
set(windowsDistZip ${CMAKE_BINARY_DIR}/${windowsDistName}.zip)

# The .def file for MSVC's import library names every public function of the header as it is when built.
set(windowsDef ${CMAKE_BINARY_DIR}/windows_dist/tarnwick-xm.def)
add_custom_command(OUTPUT ${windowsDef}
  COMMAND ${CMAKE_COMMAND} -DHEADER=${CMAKE_SOURCE_DIR}/include/tarnwick/xm.h -DOUTPUT=${windowsDef}
          -DLIBRARY=tarnwick-xm -P ${CMAKE_SOURCE_DIR}/cmake/def_from_header.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/include/tarnwick/xm.h ${CMAKE_SOURCE_DIR}/cmake/def_from_header.cmake
  COMMENT "Listing the exports of tarnwick-xm in tarnwick-xm.def")

set(copies "")
set(sources "")
foreach(entry ${windowsDistFiles})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 source)
  list(GET parts 1 path)
  list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy ${source} ${windowsDistName}/${path})
  # Programs, DLLs and archives go without their debug information, a tenth of their size.
  if(path MATCHES "\\.(exe|dll)$")
    list(APPEND copies COMMAND ${CMAKE_STRIP} ${windowsDistName}/${path})
  elseif(path MATCHES "\\.a$")
    list(APPEND copies COMMAND ${CMAKE_STRIP} --strip-debug ${windowsDistName}/${path})
  endif()
  list(APPEND sources ${source})
endforeach()
set(stage ${CMAKE_BINARY_DIR}/windows_dist)
add_custom_command(OUTPUT ${windowsDistZip}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${windowsDistName} ${windowsDistZip}
  ${copies}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${windowsDistZip} --format=zip ${windowsDistName}
  WORKING_DIRECTORY ${stage}
  DEPENDS ${sources} intro xmplay tarnwick-xm ${windowsDef}
  COMMAND_EXPAND_LISTS
  COMMENT "Packing ${windowsDistName}.zip")
add_custom_target(windows_dist ALL DEPENDS ${windowsDistZip})
