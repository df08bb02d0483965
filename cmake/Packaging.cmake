# The packages, made by CPack from the install rules: a Debian package on Linux
# (`cpack -G DEB`), an NSIS installer from the Windows cross-build (`cpack -G NSIS`). Every
# installed component goes in, so a program that gains install rules joins the packages by itself.
set(CPACK_PACKAGE_NAME kesta-px)
set(CPACK_PACKAGE_VENDOR "KESTA_PX developers")
set(CPACK_PACKAGE_CONTACT "KESTA_PX developers <support@kesta-px.example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "programmer for the key databases of intercom memory chips")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://kesta-px.example.org")
set(CPACK_PACKAGE_INSTALL_DIRECTORY KESTA_PX)
set(CPACK_STRIP_FILES ON)
set(CPACK_MONOLITHIC_INSTALL ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

# Debian: dependencies from dpkg-shlibdeps; what it cannot see (Qt's platform plugins, which the
# window loads at run time) is named here.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
KESTA_PX reads, edits and writes the key databases that apartment-block
intercoms keep in memory chips (24C16, 24C32, 24C64, DS1995, DS1996),
through the KESTA-PX09 programmer adapter on a serial port.
.
The package holds the window (kesta-px), the command-line tool
(kesta-px-cli) and a virtual adapter for training without hardware
(kesta-px-adapter-sim), with a guide in Russian.")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(TARGET kesta-px)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, gstreamer1.0-plugins-good")
endif()

# Windows: under Program Files, a Start menu folder with the window (when built) and the guide,
# an uninstaller; the per-user data stays in %APPDATA%.
set(CPACK_NSIS_PACKAGE_NAME KESTA_PX)
set(CPACK_NSIS_DISPLAY_NAME "KESTA_PX ${CPACK_PACKAGE_VERSION}")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_URL_INFO_ABOUT ${CPACK_PACKAGE_HOMEPAGE_URL})
set(CPACK_NSIS_CONTACT support@kesta-px.example.org)
set(CPACK_NSIS_MENU_LINKS "doc/ru/index.html" "Руководство KESTA_PX")
if(TARGET kesta-px)
  set(CPACK_PACKAGE_EXECUTABLES kesta-px KESTA_PX)
endif()
set(CPACK_NSIS_EXECUTABLES_DIRECTORY bin)
if(WIN32)
  set(CPACK_SYSTEM_NAME win64)
  if(CMAKE_HOST_UNIX)
    set(CPACK_NSIS_EXECUTABLE ${PROJECT_SOURCE_DIR}/packaging/windows/makensis-amd64)
  endif()
endif()

include(CPack)
