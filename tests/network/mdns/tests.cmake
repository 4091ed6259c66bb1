tavrimex_add_test(network_mdns_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/mdns_txt_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/candidate_ranking_test.cpp
    LIBS tavrimex_network)
