# Installs the build into a private prefix and checks the installed layout: programs, resources,
# the icon sizes, the desktop entry (desktop-file-validate), the MIME package (xmllint and
# update-mime-database, which must map *.swf to the movie type) and the thumbnailer entry.
# Variables: BUILD_DIR, PREFIX.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${err}")
endif()

set(expected
  bin/lumenkite bin/lumenkite-grabber bin/lumenkite-thumbnailer bin/swfrender
  share/lumenkite/Tips.db share/lumenkite/doc/index.html share/lumenkite/Skins/5.skn
  share/applications/lumenkite.desktop
  share/mime/packages/lumenkite.xml
  share/thumbnailers/lumenkite.thumbnailer)
foreach(size 16 32 48 64 128 256)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/lumenkite.png)
endforeach()
foreach(f ${expected})
  if(NOT EXISTS "${PREFIX}/${f}")
    message(FATAL_ERROR "missing after install: ${f}")
  endif()
endforeach()
foreach(f bin/lumenkite bin/lumenkite-grabber bin/lumenkite-thumbnailer bin/swfrender)
  execute_process(COMMAND test -x "${PREFIX}/${f}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "not executable: ${f}")
  endif()
endforeach()
# Files meant for the desktop's own folders are not duplicated among the resources.
foreach(f share/lumenkite/desktop share/lumenkite/icons share/lumenkite/lumenkite.thumbnailer)
  if(EXISTS "${PREFIX}/${f}")
    message(FATAL_ERROR "installed twice: ${f}")
  endif()
endforeach()

find_program(VALIDATE desktop-file-validate REQUIRED)
execute_process(COMMAND "${VALIDATE}" "${PREFIX}/share/applications/lumenkite.desktop"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR out MATCHES "error")
  message(FATAL_ERROR "desktop entry: ${out}")
endif()

find_program(XMLLINT xmllint REQUIRED)
execute_process(COMMAND "${XMLLINT}" --noout "${PREFIX}/share/mime/packages/lumenkite.xml"
                RESULT_VARIABLE rc ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "MIME package: ${out}")
endif()

find_program(UPDATE_MIME update-mime-database)
if(UPDATE_MIME)
  execute_process(COMMAND "${UPDATE_MIME}" "${PREFIX}/share/mime" RESULT_VARIABLE rc ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "update-mime-database: ${out}")
  endif()
  file(READ "${PREFIX}/share/mime/globs2" globs)
  if(NOT globs MATCHES "application/vnd.adobe.flash.movie:\\*\\.swf")
    message(FATAL_ERROR "the MIME package does not map *.swf: ${globs}")
  endif()
  file(READ "${PREFIX}/share/mime/aliases" aliases)
  if(NOT aliases MATCHES "application/x-shockwave-flash application/vnd.adobe.flash.movie")
    message(FATAL_ERROR "the older type name is not an alias: ${aliases}")
  endif()
endif()

file(READ "${PREFIX}/share/thumbnailers/lumenkite.thumbnailer" thumbnailer)
if(NOT thumbnailer MATCHES "Exec=lumenkite-thumbnailer" OR NOT thumbnailer MATCHES "application/x-shockwave-flash")
  message(FATAL_ERROR "thumbnailer entry: ${thumbnailer}")
endif()
message(STATUS "install layout in ${PREFIX} is complete")
