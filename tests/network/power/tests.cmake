tavrimex_add_test(network_power_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/wake_targets_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/wake_on_lan_sender_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/wake_on_lan_netns_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/../services/services_fixture.cpp
        ${CMAKE_CURRENT_LIST_DIR}/keep_awake_test.cpp
    LIBS tavrimex_network tavrimex_tls_test_client tavrimex_codec tavrimex_engine_internals
)
