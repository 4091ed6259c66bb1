add_library(tavrimex_tls_test_client STATIC ${CMAKE_CURRENT_LIST_DIR}/tls_test_client.cpp)
target_include_directories(tavrimex_tls_test_client PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tavrimex_tls_test_client PUBLIC tavrimex_test_support Qt6::Network)
tavrimex_warnings(tavrimex_tls_test_client)

tavrimex_add_test(network_http_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/admission_policy_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/https_server_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/hostile_clients_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/http_request_framer_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tls_layer_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tls_session_test.cpp
    LIBS tavrimex_network tavrimex_tls_test_client)
# The framing tests replay a seed of the framing fuzzer's corpus.
target_compile_definitions(network_http_tests PRIVATE TAVRIMEX_FUZZ_CORPUS_DIR="${CMAKE_SOURCE_DIR}/tests/fuzz/corpus")
