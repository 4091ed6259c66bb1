tavrimex_add_test(network_presence_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/nearby_devices_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/presence_checker_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/network_state_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/discovery_controller_test.cpp
    LIBS tavrimex_network)

# The whole path between two namespaces: a real server, real TLS, multicast and mDNS.
tavrimex_add_test(network_presence_netns_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/http_peer_prober.cpp
        ${CMAKE_CURRENT_LIST_DIR}/discovery_netns_test.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/server/server_fixture.cpp
    LIBS tavrimex_network tavrimex_tls_test_client PkgConfig::AVAHI_CORE)
target_include_directories(network_presence_netns_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/server)

# Hostile announcements over loopback against a real TLS prober.
tavrimex_add_test(network_presence_flood_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/http_peer_prober.cpp
        ${CMAKE_CURRENT_LIST_DIR}/announcement_flood_test.cpp
    LIBS tavrimex_network)
