# Extracts the interface's texts into the translation files with lupdate, always the same way,
# so that a file in the repository is exactly what extraction makes of the sources.
#   cmake -DLUPDATE=<lupdate> -DSOURCE_DIR=<tree> -DTS_FILE=<file.ts> -P cmake/Translations.cmake
# writes TS_FILE in place (scripts/update-translations.sh); with -DCHECK_DIR=<folder> it
# extracts into a copy there instead and fails when the copy differs from TS_FILE or when
# TS_FILE has an entry without a finished translation.
set(folders Shared Platform Browsers Engine TarnwallApp TarnwallAgent BrowserHost TarnwallCtl)
foreach(variable LUPDATE SOURCE_DIR TS_FILE)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} is not set")
    endif()
endforeach()

set(target ${TS_FILE})
if(DEFINED CHECK_DIR)
    file(MAKE_DIRECTORY ${CHECK_DIR})
    get_filename_component(name ${TS_FILE} NAME)
    set(target ${CHECK_DIR}/${name})
    file(COPY_FILE ${TS_FILE} ${target})
endif()

execute_process(
    COMMAND ${LUPDATE} -silent -locations none -no-obsolete -no-ui-lines
        -source-language zh_CN -target-language en -extensions cpp,h ${folders} -ts ${target}
    WORKING_DIRECTORY ${SOURCE_DIR}
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "lupdate failed (${status})")
endif()
if(NOT DEFINED CHECK_DIR)
    return()
endif()

file(READ ${TS_FILE} kept)
file(READ ${target} extracted)
if(NOT kept STREQUAL extracted)
    execute_process(COMMAND diff -u ${TS_FILE} ${target})
    message(FATAL_ERROR "${TS_FILE} is not what lupdate extracts from the sources: "
        "run scripts/update-translations.sh and translate what it adds")
endif()
string(REGEX MATCHALL "<translation type=\"(unfinished|vanished|obsolete)\"" open "${kept}")
string(REGEX MATCHALL "<translation></translation>|<translation/>" empty "${kept}")
list(LENGTH open open_count)
list(LENGTH empty empty_count)
if(open_count OR empty_count)
    message(FATAL_ERROR "${TS_FILE}: ${open_count} entries unfinished and ${empty_count} empty")
endif()
message(STATUS "${TS_FILE} matches the sources and every entry is translated")
