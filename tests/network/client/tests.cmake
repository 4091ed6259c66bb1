tavrimex_add_test(network_client_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/test_tls_server.cpp
        ${CMAKE_CURRENT_LIST_DIR}/peer_certificate_registry_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/request_errors_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/http_wire_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/peer_request_client_test.cpp
    LIBS tavrimex_network
)
