# Checks the include arrows between the areas of src/: an area includes itself and
# areas below it, never one beside or above it. Qt only in the image library and
# the desktop areas; Qt Widgets only where windows are built; xcb only in x11;
# D-Bus only in the services and the tray.
# Run: cmake -DSRC=<source dir>/src [-DQT_WIDGETS_DIR=<QtWidgets headers>] -P check_layers.cmake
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
  "services canvas"   # system services on Qt; the layer tree painted into pixels
  "x11 wayland windows"   # the X11 strip and its xcb code; the layer-shell strip; the windows and dialogs
  tray          # both tray protocols and the menu they show
  main)         # the composition root and main()
set(QT_AREAS image services canvas x11 wayland windows tray main)
set(WIDGET_AREAS windows tray main)
# The strip is a QWidget today: its window file may use widgets, no other x11 file.
set(WIDGET_FILES x11/strip_window.h x11/strip_window.cpp)
set(XCB_AREAS x11)
set(WAYLAND_AREAS wayland)
set(DBUS_AREAS services tray)

# The QtWidgets class headers (QWidget, QMenu, QLabel...); without the folder, the
# common ones.
set(WIDGET_HEADERS QWidget QMenu QApplication QDialog QDialogButtonBox QLabel
  QMessageBox QPushButton QLineEdit QCheckBox QComboBox QColorDialog QHBoxLayout
  QVBoxLayout QAbstractItemView QSystemTrayIcon)
if(QT_WIDGETS_DIR AND IS_DIRECTORY "${QT_WIDGETS_DIR}")
  file(GLOB WIDGET_HEADERS RELATIVE ${QT_WIDGETS_DIR} ${QT_WIDGETS_DIR}/Q*)
  list(FILTER WIDGET_HEADERS EXCLUDE REGEX "\\.h$")
endif()

# For the messages: a list's ";" would split a fault in two.
string(REPLACE ";" ", " widget_areas "${WIDGET_AREAS}")
string(REPLACE ";" ", " dbus_areas "${DBUS_AREAS}")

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
    if(line MATCHES "#[ \t]*include[ \t]*\"([a-z_0-9]+)/")
      set(to "${CMAKE_MATCH_1}")
      if(to STREQUAL area)
        continue()
      endif()
      if(NOT DEFINED RANK_${to})
        list(APPEND faults "${file}: includes unknown area '${to}'")
      elseif(NOT RANK_${to} LESS RANK_${area})
        list(APPEND faults "${file}: ${area} must not include ${to} (${line})")
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*<(Q[A-Za-z]*)[/>]")
      set(header "${CMAKE_MATCH_1}")
      if(NOT area IN_LIST QT_AREAS)
        list(APPEND faults "${file}: Qt outside the desktop areas and the image library (${line})")
      elseif((header IN_LIST WIDGET_HEADERS OR header STREQUAL "QtWidgets")
             AND NOT area IN_LIST WIDGET_AREAS AND NOT file IN_LIST WIDGET_FILES)
        list(APPEND faults "${file}: Qt Widgets outside ${widget_areas} (${line})")
      elseif(header MATCHES "^QDBus|^QtDBus$" AND NOT area IN_LIST DBUS_AREAS)
        list(APPEND faults "${file}: D-Bus outside ${dbus_areas} (${line})")
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*<xcb/" AND NOT area IN_LIST XCB_AREAS)
      list(APPEND faults "${file}: xcb outside ${XCB_AREAS} (${line})")
    elseif(line MATCHES "#[ \t]*include[ \t]*[<\"](wayland-|[a-z0-9-]+-client-protocol\\.h)" AND NOT area IN_LIST WAYLAND_AREAS)
      list(APPEND faults "${file}: Wayland outside ${WAYLAND_AREAS} (${line})")
    endif()
  endforeach()
endforeach()

# One base name, one place: a header and a source of the same name belong to one
# area, so a reader (or a tool pairing them by name) never takes one for another's.
foreach(file IN LISTS files)
  string(REGEX MATCH "^[^/]+" area "${file}")
  get_filename_component(base "${file}" NAME_WE)
  if(DEFINED BASE_${base} AND NOT BASE_${base} STREQUAL area)
    list(APPEND faults "${file}: the base name '${base}' is in ${BASE_${base}} too")
  endif()
  set(BASE_${base} "${area}")
endforeach()

list(LENGTH files count)
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Include arrows that point the wrong way, or names in two places:\n  ${text}")
endif()
message(STATUS "${count} files: every include points down the layers, every base name in one area")
