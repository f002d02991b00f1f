# All external packages, with the versions Debian 12 ships.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Concurrent Gui Network Svg WebSockets Widgets)
find_package(PkgConfig REQUIRED)
pkg_check_modules(URIPARSER REQUIRED IMPORTED_TARGET liburiparser>=0.9)

if(TARNWALL_BUILD_TESTS)
    find_package(GTest 1.12 REQUIRED)
    find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
endif()
if(TARNWALL_BUILD_BENCHMARKS)
    find_package(benchmark 1.7 REQUIRED)
endif()
