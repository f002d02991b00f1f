# cmake -DCHROMIUM=... -DSOURCE=<extension folder> -DKEY=<pem> -DOUTPUT_FOLDER=... -P pack.cmake
# Chromium writes <folder>.crx beside the folder it packs, so a copy named "tarnwall" is packed.
set(folder ${OUTPUT_FOLDER}/tarnwall)
set(profile ${OUTPUT_FOLDER}/packing-profile)
file(REMOVE_RECURSE ${folder} ${profile})
file(REMOVE ${OUTPUT_FOLDER}/tarnwall.crx)
file(COPY ${SOURCE}/ DESTINATION ${folder})
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env HOME=${profile} XDG_CONFIG_HOME=${profile}
        ${CHROMIUM} --no-sandbox --user-data-dir=${profile} --pack-extension=${folder} --pack-extension-key=${KEY}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output
    TIMEOUT 120)
file(REMOVE_RECURSE ${profile})
if(NOT EXISTS ${OUTPUT_FOLDER}/tarnwall.crx)
    message(FATAL_ERROR "chromium did not pack the extension (${result}):\n${output}")
endif()
