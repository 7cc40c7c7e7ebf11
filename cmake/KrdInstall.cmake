# What `cmake --install build --prefix DIR` puts where. The programs find the
# rest relative to themselves: libraries in ../lib (their RPATH), screen
# packages in ../modules, help topics in ../share/krd/help. The stored reports
# are built into krd-db, which writes them into the database it initialises.
install(TARGETS krd-server krd-host krd-db krd-report RUNTIME DESTINATION bin)
install(TARGETS krddata krdrpc krdwidgets krdreports krdhelp vrxcore vrx dadosgerrel
    LIBRARY DESTINATION lib)
install(TARGETS PKG_KRD06300 LIBRARY DESTINATION modules)
install(DIRECTORY help/ DESTINATION share/krd/help)
