# Checks the include arrows between the areas of src/: an area includes itself and
# areas below it, never one beside or above it; Qt only in the Qt area and the
# image library. Run: cmake -DSRC=<source dir>/src -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)

set(LAYERS
  base          # ground: JSON and Unicode helpers
  platform      # the interfaces the rest of the code calls
  image         # canvas and PNG
  custom        # the custom pet record and pet codes
  sprites
  settings
  behaviour
  menu
  "designer social devtools"   # peers: none includes another
  app           # the application object, toolkit-free
  qt)           # the Qt side and the composition root
set(QT_AREAS qt image)

set(rank 0)
foreach(layer IN LISTS LAYERS)
  string(REPLACE " " ";" areas "${layer}")
  foreach(area IN LISTS areas)
    set(RANK_${area} ${rank})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()

set(faults "")
file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp)
foreach(file IN LISTS files)
  string(REGEX MATCH "^[^/]+" area "${file}")
  if(NOT DEFINED RANK_${area})
    list(APPEND faults "${file}: area '${area}' has no place in the layers")
    continue()
  endif()
  file(STRINGS ${SRC}/${file} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*\"([a-z_]+)/")
      set(to "${CMAKE_MATCH_1}")
      if(to STREQUAL area)
        continue()
      endif()
      if(NOT DEFINED RANK_${to})
        list(APPEND faults "${file}: includes unknown area '${to}'")
      elseif(NOT RANK_${to} LESS RANK_${area})
        list(APPEND faults "${file}: ${area} must not include ${to} (${line})")
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*<Q[A-Za-z]" AND NOT area IN_LIST QT_AREAS)
      list(APPEND faults "${file}: Qt outside the Qt area and the image library (${line})")
    endif()
  endforeach()
endforeach()

list(LENGTH files count)
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Include arrows that point the wrong way:\n  ${text}")
endif()
message(STATUS "${count} files: every include points down the layers")
