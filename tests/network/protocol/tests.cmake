tavrimex_add_test(network_protocol_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/protocol_records_test.cpp
    LIBS tavrimex_network)
