tavrimex_add_test(network_commands_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/../server/server_fixture.cpp
        ${CMAKE_CURRENT_LIST_DIR}/commands_fixture.cpp
        ${CMAKE_CURRENT_LIST_DIR}/../client/test_tls_server.cpp
        ${CMAKE_CURRENT_LIST_DIR}/api_client_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/pairing_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/power_command_test.cpp
    LIBS tavrimex_network tavrimex_ui_shared tavrimex_tls_test_client)
