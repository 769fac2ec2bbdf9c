# cmake -DSOURCE_DIR=<repo>/webserver -DTARGET_DIR=<runtime dir> -P deploywebserver.cmake
# Copies the web application to <runtime dir>/webserver. Firmware files and forever's state in the target
# belong to the tool's runs and are left alone.
# Copy the folder, not a link to it.
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" REALPATH)
if(NOT IS_DIRECTORY "${SOURCE_DIR}")
    message(FATAL_ERROR "no web application at ${SOURCE_DIR}")
endif()
if(NOT IS_DIRECTORY "${SOURCE_DIR}/node_modules")
    message(WARNING "${SOURCE_DIR}/node_modules is missing: run 'npm ci' there (scripts/setup.sh does)")
endif()
file(COPY "${SOURCE_DIR}" DESTINATION "${TARGET_DIR}"
    PATTERN ".forever" EXCLUDE
    PATTERN ".gitignore" EXCLUDE
    REGEX "/routes/build_firmwares/[^/]+$" EXCLUDE)
file(MAKE_DIRECTORY "${TARGET_DIR}/webserver/routes/build_firmwares")
