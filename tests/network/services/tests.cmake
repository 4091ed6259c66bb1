tavrimex_add_test(network_services_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/services_fixture.cpp
        ${CMAKE_CURRENT_LIST_DIR}/server_in_app_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/two_installations_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/lazy_mdns_backend_test.cpp
    LIBS tavrimex_network tavrimex_tls_test_client tavrimex_codec tavrimex_engine_internals)
