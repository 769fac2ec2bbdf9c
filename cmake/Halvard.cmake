# halvard_add_layer(<folder> [DEPENDS <libs>...])
# Builds every source in <folder> into the static library halvard_<folder>. A layer without sources
# yet is skipped so that the tree configures while it grows.
function(halvard_add_layer folder)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
        ${CMAKE_CURRENT_SOURCE_DIR}/forms/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
    if(NOT sources)
        return()
    endif()
    add_library(halvard_${folder} STATIC ${sources})
    target_include_directories(halvard_${folder} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(halvard_${folder} PUBLIC halvard_options ${ARG_DEPENDS})
endfunction()

# halvard_add_test(<name> SOURCES <files>... LIBS <libs>... [LOCKS <resource>...] [LABELS <labels>...]
#                  [TIMEOUT <seconds>] [ENVIRONMENT <VAR=value>...])
# One QTest executable registered with CTest. GUI-free by default; offscreen platform and a fixed
# locale so that results do not depend on the machine.
function(halvard_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LOCKS;LABELS;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${HALVARD_RUNTIME_DIR})
    target_link_libraries(${name} PRIVATE halvard_options Qt5::Test ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    set(env QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 LC_ALL=C.UTF-8 ${ARG_ENVIRONMENT})
    if(HALVARD_SANITIZE)
        list(APPEND env "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
    if(ARG_TIMEOUT)
        set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
    else()
        set_tests_properties(${name} PROPERTIES TIMEOUT 300)
    endif()
    if(ARG_LOCKS)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${ARG_LOCKS}")
    endif()
    if(ARG_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
endfunction()

# halvard_install_program_link(<target>)
# <prefix>/bin/<program> as a relative link to the program in the installed tree, so that the program
# is on PATH and still finds what lies beside it.
function(halvard_install_program_link target)
    file(RELATIVE_PATH link_target /prefix/${CMAKE_INSTALL_BINDIR}
        /prefix/${HALVARD_INSTALL_APPDIR}/${target})
    install(CODE "
        set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${target}\")
        file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
        file(REMOVE \"\${link}\")
        file(CREATE_LINK \"${link_target}\" \"\${link}\" SYMBOLIC)
        message(STATUS \"Linking: \${link} -> ${link_target}\")")
endfunction()
