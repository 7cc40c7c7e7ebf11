# Project-wide helpers: every folder's CMakeLists stays a few lines long.

set(KRD_WARNINGS -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Woverloaded-virtual)

# krd_add_library(NAME SHARED|STATIC|OBJECT SOURCES ... LIBS ... [EXPORT_MACRO MACRO])
# SOURCES lists the folder's files by name (.cpp, .h, .ui, .qrc); the
# repository root is the include directory of the library and its users.
function(krd_add_library name)
    cmake_parse_arguments(A "SHARED;STATIC;OBJECT" "EXPORT_MACRO" "SOURCES;LIBS" ${ARGN})
    if(NOT A_SOURCES)
        message(FATAL_ERROR "krd_add_library(${name}): list its SOURCES")
    endif()
    set(kind SHARED)
    if(A_STATIC)
        set(kind STATIC)
    elseif(A_OBJECT)
        set(kind OBJECT)
    endif()
    add_library(${name} ${kind} ${A_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_LIBS})
    target_compile_options(${name} PRIVATE ${KRD_WARNINGS})
    if(A_EXPORT_MACRO)
        target_compile_definitions(${name} PRIVATE ${A_EXPORT_MACRO}_BUILD)
    endif()
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# krd_add_executable(NAME SOURCES ... LIBS ...)
function(krd_add_executable name)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
    if(NOT A_SOURCES)
        message(FATAL_ERROR "krd_add_executable(${name}): list its SOURCES")
    endif()
    add_executable(${name} ${A_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${A_LIBS})
    target_compile_options(${name} PRIVATE ${KRD_WARNINGS})
endfunction()

# krd_add_test(NAME SOURCES ... LIBS ... [LABELS ...])
# A QtTest case run by ctest under the offscreen platform, with the build's
# binaries and modules folders in its environment; built after the servers
# that TestServer starts.
function(krd_add_test name)
    cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${A_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE Qt6::Test krdtestcommon ${A_LIBS})
    target_compile_options(${name} PRIVATE ${KRD_WARNINGS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_dependencies(${name} krd-server krd-test-server)
    add_test(NAME ${name} COMMAND ${name})
    if(NOT A_TIMEOUT)
        set(A_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${A_TIMEOUT}
        LABELS "${A_LABELS}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KRD_BIN_DIR=${CMAKE_BINARY_DIR}/bin;KRD_MODULES_DIR=${KRD_MODULES_DIR};KRD_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
