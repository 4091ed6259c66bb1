tavrimex_add_test(network_mdns_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/mdns_txt_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/candidate_ranking_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/avahi_qt_poll_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/avahi_backend_test.cpp
    LIBS tavrimex_network PkgConfig::AVAHI_CORE)
target_compile_definitions(network_mdns_tests PRIVATE
    TAVRIMEX_DNSSD_BROWSE_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/dnssd_browse.py")
