target_sources(tavrimex_network PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/mdns_txt.cpp
    ${CMAKE_CURRENT_LIST_DIR}/candidate_ranking.cpp
)
