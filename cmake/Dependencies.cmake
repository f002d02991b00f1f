# All external packages, with the versions Debian 12 ships.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Concurrent DBus Gui Network Svg WebSockets Widgets)
# lupdate and lrelease for the interface's translations (Debian: qt6-l10n-tools, qt6-tools-dev).
find_package(Qt6 6.4 REQUIRED COMPONENTS LinguistTools)
find_package(PkgConfig REQUIRED)
pkg_check_modules(URIPARSER REQUIRED IMPORTED_TARGET liburiparser>=0.9)
# The frontmost window on an X11 desktop (_NET_ACTIVE_WINDOW, _NET_WM_PID).
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb>=1.15)

if(TARNWALL_BUILD_TESTS)
    find_package(GTest 1.12 REQUIRED)
    find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
endif()
if(TARNWALL_BUILD_BENCHMARKS)
    find_package(benchmark 1.7 REQUIRED)
endif()
