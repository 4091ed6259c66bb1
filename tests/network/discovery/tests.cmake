tavrimex_add_test(network_discovery_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/ipv4_address_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/network_adapter_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/multicast_announcement_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/multicast_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/network_change_watcher_test.cpp
    LIBS tavrimex_network)
