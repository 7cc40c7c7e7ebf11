# What `cmake --install build --prefix DIR` puts where, and the Debian packages
# built from it (`cmake --build build --target package`). Programs go to bin/,
# the project's shared libraries to lib/krd/ (found through the programs'
# RPATH), screen packages to lib/krd/modules/ (where krd-host looks by
# default, see HostOptions) and help topics to share/krd/help/. The stored
# reports are built into krd-db, which writes them into the database it
# initialises. The system's files (/etc/krd, systemd units) are installed only
# into the packages.
set(KRD_INSTALL_LIBDIR lib/krd)
set(KRD_INSTALL_MODULESDIR lib/krd/modules)
set(KRD_INSTALL_HELPDIR share/krd/help)
file(RELATIVE_PATH krd_modules_from_bin /usr/bin /usr/${KRD_INSTALL_MODULESDIR})
target_compile_definitions(krdhost PRIVATE KRD_INSTALLED_MODULES_DIR="${krd_modules_from_bin}")

set(krd_common_libs krddata krdrpc)
set(krd_client_libs krdwidgets krdreports krdhelp vrxcore vrx dadosgerrel)
set_target_properties(krd-server krd-host krd-db krd-report PROPERTIES
    INSTALL_RPATH "$ORIGIN/../${KRD_INSTALL_LIBDIR}")
set_target_properties(${krd_common_libs} ${krd_client_libs} PROPERTIES INSTALL_RPATH "$ORIGIN")
get_property(krd_screens GLOBAL PROPERTY KRD_SCREENS)
set(krd_screen_packages "")
foreach(screen ${krd_screens})
    string(REPLACE "|" ";" fields "${screen}")
    list(GET fields 2 package)
    list(APPEND krd_screen_packages ${package})
endforeach()
set_target_properties(${krd_screen_packages} PROPERTIES INSTALL_RPATH "$ORIGIN/..")

# Four packages: krd-common (the libraries that server and client share),
# krd-server (krd-server, krd-db, the service), krd-client (krd-host, the
# screen package, its libraries and help) and krd-report (krd-report and its
# scheduled jobs; it runs the screen's code, so it needs krd-client).
install(TARGETS ${krd_common_libs} LIBRARY DESTINATION ${KRD_INSTALL_LIBDIR} COMPONENT common)
install(TARGETS krd-server krd-db RUNTIME DESTINATION bin COMPONENT server)
install(TARGETS krd-host RUNTIME DESTINATION bin COMPONENT client)
install(TARGETS ${krd_client_libs} LIBRARY DESTINATION ${KRD_INSTALL_LIBDIR} COMPONENT client)
# The screens of krd_add_screen() but its TEST_ONLY ones: each package with
# its menu entry, and its help topics.
foreach(package ${krd_screen_packages})
    install(TARGETS ${package} LIBRARY DESTINATION ${KRD_INSTALL_MODULESDIR} COMPONENT client)
    install(FILES ${KRD_MODULES_DIR}/${package}.title DESTINATION ${KRD_INSTALL_MODULESDIR}
        COMPONENT client)
endforeach()
get_property(krd_screen_help GLOBAL PROPERTY KRD_SCREEN_HELP)
install(DIRECTORY ${krd_screen_help} DESTINATION ${KRD_INSTALL_HELPDIR} COMPONENT client)
install(TARGETS krd-report RUNTIME DESTINATION bin COMPONENT report)
install(PROGRAMS deploy/krd-with-options DESTINATION ${KRD_INSTALL_LIBDIR} COMPONENT common)

# The system's files: configuration, units and documentation of each package.
set(krd_deploy ${PROJECT_SOURCE_DIR}/deploy)
install(FILES ${krd_deploy}/etc/krd-server.conf DESTINATION /etc/krd
    COMPONENT server EXCLUDE_FROM_ALL)
install(FILES ${krd_deploy}/systemd/krd-server.service DESTINATION /lib/systemd/system
    COMPONENT server EXCLUDE_FROM_ALL)
install(FILES ${krd_deploy}/etc/reports/lista-de-compras-semanal-por-filial.conf
    DESTINATION /etc/krd/reports COMPONENT report EXCLUDE_FROM_ALL)
install(FILES ${krd_deploy}/systemd/krd-report@.service ${krd_deploy}/systemd/krd-report@.timer
    DESTINATION /lib/systemd/system COMPONENT report EXCLUDE_FROM_ALL)

# Manual pages from each program's --help (help2man), compressed as Debian wants them.
find_program(KRD_HELP2MAN help2man)
find_program(KRD_GZIP gzip)
set(krd_man_pages "")
if(KRD_HELP2MAN AND KRD_GZIP)
    set(krd-server_summary "application server of the KRD client")
    set(krd-db_summary "creates and migrates the KRD database")
    set(krd-host_summary "the KRD client application")
    set(krd-report_summary "runs a stored KRD report without a screen and writes it to a file")
    foreach(program krd-server krd-db krd-host krd-report)
        set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
        add_custom_command(OUTPUT ${page}.gz
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
            COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
                XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/man
                ${KRD_HELP2MAN} --no-info --locale=C.UTF-8 --version-string=${PROJECT_VERSION}
                "--name=${${program}_summary}" --section=1 --output=${page}
                $<TARGET_FILE:${program}>
            COMMAND ${KRD_GZIP} -9nf ${page}
            DEPENDS ${program}
            VERBATIM)
        list(APPEND krd_man_pages ${page}.gz)
    endforeach()
    add_custom_target(krd-man-pages ALL DEPENDS ${krd_man_pages})
    install(FILES ${CMAKE_BINARY_DIR}/man/krd-server.1.gz ${CMAKE_BINARY_DIR}/man/krd-db.1.gz
        DESTINATION share/man/man1 COMPONENT server EXCLUDE_FROM_ALL)
    install(FILES ${CMAKE_BINARY_DIR}/man/krd-host.1.gz
        DESTINATION share/man/man1 COMPONENT client EXCLUDE_FROM_ALL)
    install(FILES ${CMAKE_BINARY_DIR}/man/krd-report.1.gz
        DESTINATION share/man/man1 COMPONENT report EXCLUDE_FROM_ALL)
endif()

# Every package carries the copyright and the changelog (gzip -9n) in
# /usr/share/doc/PACKAGE, as Debian policy asks.
set(krd_changelog ${CMAKE_BINARY_DIR}/debian/changelog)
string(TIMESTAMP krd_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${krd_changelog}
    "krd (${PROJECT_VERSION}) stable; urgency=medium\n\n"
    "  * Release ${PROJECT_VERSION}.\n\n"
    " -- KRD maintainers <maintainers@krd.example>  ${krd_changelog_date}\n")
execute_process(COMMAND gzip -9nf ${krd_changelog})
foreach(component common server client report)
    install(FILES ${krd_deploy}/debian/copyright ${krd_changelog}.gz
        DESTINATION share/doc/krd-${component} COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME krd)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "KRD maintainers <maintainers@krd.example>")
set(CPACK_PACKAGE_VENDOR "KRD")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_COMPONENTS_ALL common server client report)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps finds the project's own libraries here; the packages that
# hold them are named in the DEPENDS below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(krd_same_version "(= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_COMMON_PACKAGE_NAME krd-common)
set(CPACK_DEBIAN_COMMON_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_COMMON_DESCRIPTION
    "KRD food-service management: shared libraries\n"
    "The data access and JSON-RPC libraries that the KRD application server and\n"
    "client share.")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME krd-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS
    "krd-common ${krd_same_version}, adduser, libqt6sql6-sqlite, libqt6sql6-psql")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    ${krd_deploy}/debian/krd-server/conffiles ${krd_deploy}/debian/krd-server/postinst
    ${krd_deploy}/debian/krd-server/prerm ${krd_deploy}/debian/krd-server/postrm)
set(CPACK_COMPONENT_SERVER_DESCRIPTION
    "KRD food-service management: application server\n"
    "krd-server answers the client's JSON-RPC calls over HTTP and computes the\n"
    "planned consumption of products; krd-db creates and migrates its database\n"
    "(SQLite or PostgreSQL). Runs as the systemd service krd-server.")

set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME krd-client)
set(CPACK_DEBIAN_CLIENT_PACKAGE_DEPENDS
    "krd-common ${krd_same_version}, libqt6sql6-sqlite, libqt6sql6-psql, fonts-liberation")
set(CPACK_COMPONENT_CLIENT_DESCRIPTION
    "KRD food-service management: client\n"
    "krd-host, the client application, with the screen package KRD06300\n"
    "(Pesquisa de Consumo de Produtos), its report engine and its help topics.")

set(CPACK_DEBIAN_REPORT_PACKAGE_NAME krd-report)
set(CPACK_DEBIAN_REPORT_PACKAGE_DEPENDS "krd-client ${krd_same_version}, adduser")
set(CPACK_DEBIAN_REPORT_PACKAGE_CONTROL_EXTRA
    ${krd_deploy}/debian/krd-report/conffiles ${krd_deploy}/debian/krd-report/postinst
    ${krd_deploy}/debian/krd-report/postrm)
set(CPACK_COMPONENT_REPORT_DESCRIPTION
    "KRD food-service management: reports without a screen\n"
    "krd-report runs a stored report of the consumption screen and writes it to\n"
    "a file; the systemd units krd-report@NAME.service and .timer run the job\n"
    "/etc/krd/reports/NAME.conf on a schedule.")

include(CPack)
