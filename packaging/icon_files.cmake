# The icon's PNGs kept in packaging/icons/hicolor, one a size, each drawn at its own size by
# kalvoro-icon (a 16-pixel icon scaled down from a larger one would blur its pixel art).
#
#   cmake -DICON_WRITER=PATH/kalvoro-icon -DICON_CHECK_DIR=DIR -P icon_files.cmake
#     writes every size into DIR and fails, naming each size, where a kept copy differs by a byte
#   cmake -DICON_WRITER=PATH/kalvoro-icon -DREFRESH=ON -P icon_files.cmake
#     rewrites the kept copies (cmake --build BUILD --target kalvoro_refresh_icons)
cmake_minimum_required(VERSION 3.25)

set(sizes 16 22 24 32 48 64 128 256)
set(name io.github.kalvoro.Kalvoro.png)
set(kept ${CMAKE_CURRENT_LIST_DIR}/icons/hicolor)
set(refresh_hint "if the icon's drawing changed on purpose, rewrite them with\n"
                 "  cmake --build BUILD --target kalvoro_refresh_icons\nand commit the PNGs")

if(NOT ICON_WRITER)
  message(FATAL_ERROR "ICON_WRITER must name kalvoro-icon")
endif()
if(REFRESH)
  set(out ${kept})
elseif(ICON_CHECK_DIR)
  set(out ${ICON_CHECK_DIR})
else()
  message(FATAL_ERROR "give ICON_CHECK_DIR to check the kept icons, or REFRESH=ON to rewrite them")
endif()

set(differing "")
foreach(size IN LISTS sizes)
  set(folder ${size}x${size}/apps)
  file(MAKE_DIRECTORY ${out}/${folder})
  execute_process(COMMAND ${ICON_WRITER} ${size} ${out}/${folder}/${name}
                  RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "kalvoro-icon ${size}: ${status} ${error}")
  endif()
  if(NOT REFRESH)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
                            ${out}/${folder}/${name} ${kept}/${folder}/${name}
                    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(NOT status EQUAL 0)
      list(APPEND differing ${size}x${size})
    endif()
  endif()
endforeach()

# A size that is kept but no longer drawn would still be installed.
file(GLOB kept_folders RELATIVE ${kept} ${kept}/*)
foreach(folder IN LISTS kept_folders)
  string(REGEX REPLACE "x.*" "" size "${folder}")
  if(NOT size IN_LIST sizes)
    message(FATAL_ERROR "packaging/icons/hicolor/${folder} is no size kalvoro-icon is asked for")
  endif()
endforeach()

if(differing)
  list(JOIN differing ", " differing)
  message(FATAL_ERROR "the kept icon differs from what kalvoro-icon draws at ${differing} "
                      "(packaging/icons/hicolor/SIZE/apps/${name}, new ones in ${out}); "
                      ${refresh_hint})
endif()
list(LENGTH sizes count)
if(REFRESH)
  message(STATUS "rewrote ${count} icons in ${kept}")
else()
  message(STATUS "${count} kept icons match what kalvoro-icon draws")
endif()
