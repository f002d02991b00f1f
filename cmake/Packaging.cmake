# The Debian package: `cmake --preset package && cmake --build --preset package && cpack --preset deb`
# (scripts/package-test.sh builds and checks it). It holds exactly what `cmake --install` puts
# under the prefix, so the prefix must be /usr for the paths written into the unit and the
# browsers' manifests to hold.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwall)
set(CPACK_PACKAGE_VENDOR Tarnwall)
set(CPACK_PACKAGE_CONTACT "Tarnwall developers <dev@tarnwall.io>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Blocks distracting websites for a set time or on a daily plan")
set(CPACK_PACKAGE_DESCRIPTION "Blocks distracting websites for a set time or on a daily plan
Tarnwall blocks the websites you choose in Chromium and Firefox ESR, for a lock that cannot be cancelled before it ends or on a daily plan. A background agent keeps the lock after the application is closed and records the pages it blocked.")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The interface's font, which no library links; the libraries come from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    "${PROJECT_SOURCE_DIR}/packaging/debian/postinst;${PROJECT_SOURCE_DIR}/packaging/debian/prerm;${PROJECT_SOURCE_DIR}/packaging/debian/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
