# The Debian package, built by `make deb` (cpack -G DEB) from an existing build tree.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pawlane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Packaging takes what `make build` built and never starts a build of its own
# (installing after a partial build fails on the missing files instead). The
# generator reads this in the top directory.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON PARENT_SCOPE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Pawlane maintainers <maintainers@users.noreply.c-seed-ef9d7977.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pixel-art pets running along the bottom of the desktop")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# An X11 desktop toy; section games would want the binary in /usr/games.
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PAWLANE_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl is opened at the first request, not linked, so dpkg-shlibdeps does not
# see it; what it finds is appended to this. 7.85 brought CURLOPT_PROTOCOLS_STR.
# Its package is named as this release names it (libcurl4t64 since Debian 13).
set(PAWLANE_CURL_PACKAGE libcurl4)
find_program(DPKG_QUERY dpkg-query)
if(DPKG_QUERY)
  execute_process(COMMAND ${DPKG_QUERY} -W "-f=\${Status}" libcurl4t64
    OUTPUT_VARIABLE curl_t64 ERROR_QUIET)
  if(curl_t64 MATCHES "install ok installed")
    set(PAWLANE_CURL_PACKAGE libcurl4t64)
  endif()
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${PAWLANE_CURL_PACKAGE} (>= 7.85.0)")
# The pets' emotes and the menu's species rows are colour emoji: without the
# font every row starts with an empty box. The menu lives in the panel's status
# area; GNOME needs an extension for one, but a right-click on any pet opens the
# same menu, so it is only suggested (as a Recommends it would pull GNOME Shell
# onto every other desktop).
# Qt's Wayland platform plugin opens the app's windows on a Wayland session
# without XWayland (the xcb one ships in libqt6gui6 itself).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-color-emoji, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS gnome-shell-extension-appindicator)
# The synopsis line comes from the summary above.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[A small pack of pixel-art pets lives on a transparent, click-through strip
along the bottom of the screen. They run, rest, nap, greet you when you come
back, chase a ball thrown with a double-click, meet each other, and can be
dragged and petted. Six dog breeds, a cat, a fox, a rabbit, a penguin, a
chicken, a dinosaur and a turtle come built in; pets you design yourself are
shared as one-line pet codes.]=])
include(CPack)
