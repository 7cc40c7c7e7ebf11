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

# krd_add_screen(CODE TITLE TEXT PARTS FOLDER... LIBS ...
#                [SERVER_MODULE FOLDER] [REPORTS FOLDER...] [HELP FOLDER] [TEST_ONLY])
# A screen as one unit, from the CMakeLists of the folder that holds its parts:
# - PARTS: its folders (shell, form, report, ...), added here; each defines
#   the OBJECT library <code><folder> (krd06300form), and the package
#   PKG_<CODE> (in the modules folder, loaded by the host) and the static
#   library <code> (the same objects, for tests) are assembled from them;
# - TITLE: its entry in the host's "Módulos" menu, "CODE - TITLE", written
#   beside the package as PKG_<CODE>.title (see host/ScreenCatalog);
# - SERVER_MODULE: the folder of its remote data module, whose library of the
#   folder's name defines `ServerModule <folder>::serverModule()`; krd-server
#   hosts it (krd-test-server only, for a TEST_ONLY screen);
# - REPORTS: folders db/reports/<CODE> of stored report definitions, built
#   into krd-db, their hashes in db/reports/shipped-versions.txt;
# - HELP: its help topics' folder, copied below build/help and installed
#   below share/krd/help.
# A TEST_ONLY screen is built into the tests' modules folder and installed
# nowhere. krd_write_screen_sources() writes what the calls collected.
function(krd_add_screen code)
    cmake_parse_arguments(A "TEST_ONLY" "TITLE;SERVER_MODULE;HELP" "PARTS;LIBS;REPORTS" ${ARGN})
    if(NOT A_TITLE OR NOT A_PARTS)
        message(FATAL_ERROR "krd_add_screen(${code}): give its TITLE and PARTS")
    endif()
    if(A_TEST_ONLY AND (A_REPORTS OR A_HELP))
        message(FATAL_ERROR "krd_add_screen(${code}): a TEST_ONLY screen ships no reports or help")
    endif()
    string(TOLOWER ${code} lower)
    set(package PKG_${code})
    set(objects "")
    foreach(part ${A_PARTS})
        add_subdirectory(${part})
        get_filename_component(folder ${part} NAME)
        list(APPEND objects $<TARGET_OBJECTS:${lower}${folder}>)
    endforeach()
    set(modules_dir ${KRD_MODULES_DIR})
    if(A_TEST_ONLY)
        set(modules_dir ${KRD_TEST_MODULES_DIR})
    endif()
    krd_add_library(${lower} STATIC SOURCES ${objects} LIBS ${A_LIBS})
    krd_add_library(${package} SHARED SOURCES ${objects} LIBS ${A_LIBS})
    set_target_properties(${lower} ${package} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    set_target_properties(${package} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${modules_dir})
    file(CONFIGURE OUTPUT ${modules_dir}/${package}.title CONTENT "${A_TITLE}\n")

    if(A_SERVER_MODULE)
        add_subdirectory(${A_SERVER_MODULE})
        get_filename_component(module ${A_SERVER_MODULE} NAME)
        if(A_TEST_ONLY)
            set_property(GLOBAL APPEND PROPERTY KRD_TEST_SERVER_MODULES ${module})
        else()
            set_property(GLOBAL APPEND PROPERTY KRD_SERVER_MODULES ${module})
        endif()
    endif()
    if(A_TEST_ONLY)
        return()
    endif()
    set_property(GLOBAL APPEND PROPERTY KRD_SCREENS "${code}|${A_TITLE}|${package}")
    foreach(folder ${A_REPORTS})
        get_filename_component(folder ${folder} ABSOLUTE)
        set_property(GLOBAL APPEND PROPERTY KRD_SCREEN_REPORT_FOLDERS ${folder})
    endforeach()
    if(A_HELP)
        # The topics next to the programs (build/help), where the viewer looks.
        get_filename_component(help ${A_HELP} ABSOLUTE)
        get_filename_component(help_name ${help} NAME)
        add_custom_target(${lower}-help ALL
            COMMAND ${CMAKE_COMMAND} -E copy_directory ${help} ${CMAKE_BINARY_DIR}/help/${help_name})
        add_dependencies(${lower} ${lower}-help)
        add_dependencies(${package} ${lower}-help)
        set_property(GLOBAL APPEND PROPERTY KRD_SCREEN_HELP ${help})
    endif()
endfunction()

# Writes what the krd_add_screen() calls collected, once every folder is
# added: the modules krd-server and krd-test-server host (krdhostedmodules,
# krdtesthostedmodules), the stored reports krd-db carries (its
# DemoReports.qrc) and the screens the host's menu names (ScreenMenu.cpp).
function(krd_write_screen_sources)
    get_property(modules GLOBAL PROPERTY KRD_SERVER_MODULES)
    get_property(test_modules GLOBAL PROPERTY KRD_TEST_SERVER_MODULES)
    krd_write_module_list(krdhostedmodules hostedModules "${modules}")
    krd_write_module_list(krdtesthostedmodules testHostedModules "${test_modules}")

    set(reports_root ${PROJECT_SOURCE_DIR}/db/reports)
    set(files "        <file alias=\"reports/shipped-versions.txt\">${reports_root}/shipped-versions.txt</file>\n")
    get_property(report_folders GLOBAL PROPERTY KRD_SCREEN_REPORT_FOLDERS)
    foreach(folder ${report_folders})
        file(GLOB definitions CONFIGURE_DEPENDS ${folder}/*.json)
        foreach(definition ${definitions})
            file(RELATIVE_PATH name ${reports_root} ${definition})
            string(APPEND files "        <file alias=\"reports/${name}\">${definition}</file>\n")
        endforeach()
    endforeach()
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/db/DemoReports.qrc CONTENT [[
<!DOCTYPE RCC>
<RCC version="1.0">
    <qresource prefix="/demo-reports">
@files@    </qresource>
</RCC>
]] @ONLY)
    target_sources(krddb PRIVATE ${CMAKE_BINARY_DIR}/db/DemoReports.qrc)

    set(entries "")
    get_property(screens GLOBAL PROPERTY KRD_SCREENS)
    foreach(screen ${screens})
        string(REPLACE "|" ";" fields "${screen}")
        list(GET fields 0 code)
        list(GET fields 1 title)
        list(GET fields 2 package)
        string(APPEND entries "        { QStringLiteral(\"${code}\"), QStringLiteral(\"${title}\"),\n"
                              "            QStringLiteral(\"${package}\") },\n")
    endforeach()
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/host/ScreenMenu.cpp CONTENT [[
// Generated by krd_write_screen_sources() from the krd_add_screen() calls.
#include "host/ScreenCatalog.h"

QList<ScreenCatalog::Entry> ScreenCatalog::knownScreens()
{
    return {
@entries@    };
}
]] @ONLY)
    target_sources(krdhost PRIVATE ${CMAKE_BINARY_DIR}/host/ScreenMenu.cpp)
endfunction()

# The library `target` with `function()`, the list of `modules`' serverModule().
function(krd_write_module_list target function modules)
    set(declarations "")
    set(calls "")
    foreach(module ${modules})
        string(APPEND declarations "namespace ${module} {\nServerModule serverModule();\n}\n")
        string(APPEND calls "        ${module}::serverModule(),\n")
    endforeach()
    set(source ${CMAKE_BINARY_DIR}/server/${target}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT [[
// Generated by krd_write_screen_sources() from the krd_add_screen() calls.
#include "server/HostedModules.h"

@declarations@
QList<ServerModule> @function@()
{
    return {
@calls@    };
}
]] @ONLY)
    krd_add_library(${target} STATIC SOURCES ${source} LIBS krdserver ${modules})
endfunction()
