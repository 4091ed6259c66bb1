target_sources(tavrimex_network PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/api_client.cpp
    ${CMAKE_CURRENT_LIST_DIR}/event_waiter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/http_answer_parser.cpp
    ${CMAKE_CURRENT_LIST_DIR}/own_server_source.cpp
    ${CMAKE_CURRENT_LIST_DIR}/peer_answer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/peer_certificate_registry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/peer_connection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/peer_http_client.cpp
    ${CMAKE_CURRENT_LIST_DIR}/peer_request_client.cpp
    ${CMAKE_CURRENT_LIST_DIR}/peer_request_failure.cpp
    ${CMAKE_CURRENT_LIST_DIR}/peer_url.cpp
    ${CMAKE_CURRENT_LIST_DIR}/request_errors.cpp
)
