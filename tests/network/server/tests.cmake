tavrimex_add_test(network_server_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/server_fixture.cpp
        ${CMAKE_CURRENT_LIST_DIR}/limits_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/status_table_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/lifecycle_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/pairing_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/power_test.cpp
    LIBS tavrimex_network tavrimex_tls_test_client)
