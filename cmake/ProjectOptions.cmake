# Every target links tarnwall_options: language level, warnings and Qt's safety switches.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_AUTOMOC ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

add_library(tarnwall_options INTERFACE)
target_compile_options(tarnwall_options INTERFACE -Wall -Wextra)
target_compile_definitions(tarnwall_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_KEYWORDS
    QT_USE_QSTRINGBUILDER
    TARNWALL_VERSION="${PROJECT_VERSION}")

if(TARNWALL_SANITIZE)
    target_compile_options(tarnwall_options INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(tarnwall_options INTERFACE -fsanitize=address,undefined)
endif()

if(TARNWALL_BUILD_FUZZERS)
    # Coverage feedback for libFuzzer from every library the fuzz targets link.
    target_compile_options(tarnwall_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
