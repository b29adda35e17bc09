# The Debian package, through CPack's DEB generator:
#   cmake --build build --target package      writes build/quorb_VERSION_ARCH.deb
# It installs under /usr, whatever CMAKE_INSTALL_PREFIX says; its dependencies are computed
# by dpkg-shlibdeps from the programs' libraries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorb)
set(CPACK_PACKAGE_VENDOR "The Quorb developers")
set(CPACK_PACKAGE_CONTACT "Quorb maintainers <maintainers@users.noreply.c-seed-3b9b98a7.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "emulator of a 1978 Z80 homebrew computer")
# Debian shows the description as it is: lines of at most 79 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "Quorb emulates a small homebrew computer of 1978 built round a Z80
processor, so that a game written for that machine in hand-made machine code
can be played on a desktop. It shows the machine's 64 by 16 character
display, the processor's registers and the emulated speed, and lets the
operator run, pause, step and reset the machine, set its speed, type keys
and hold its joystick switches.

The package brings the window program quorb, with a menu entry that starts
the bundled game Meteor Defence, and quorb-run, which runs the machine
without a window and prints its screen and registers as text, and the Python
module quorb with its pytest plugin, for testing the machine's code from
Python.")

# Install with DESTDIR, so that CMAKE_INSTALL_PREFIX reads /usr while installing: the menu
# entry written then names the demo at its final place.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# QUORB_HOMEPAGE is set in dist/CMakeLists.txt, which the AppStream metadata shares.
if(QUORB_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUORB_HOMEPAGE}")
endif()
# The window is laid out for these fonts' metrics, and draws its icon through Qt's SVG plugin.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, libqt6svg6")
# The quorb module is built for one Python version; its pytest plugin needs pytest.
if(QUORB_PYTHON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "python3 (>= ${QUORB_PYTHON_VERSION}~), python3 (<< ${QUORB_PYTHON_NEXT})")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-pytest, python3-pytest-xdist, lcov")
endif()

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/\\\\.git$" "/build[^/]*/" "/out/")

include(CPack)
