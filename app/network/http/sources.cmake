target_sources(tavrimex_network PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/http_connection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/http_request.cpp
    ${CMAKE_CURRENT_LIST_DIR}/http_request_framer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/http_response.cpp
    ${CMAKE_CURRENT_LIST_DIR}/https_exchange.cpp
    ${CMAKE_CURRENT_LIST_DIR}/https_server.cpp
    ${CMAKE_CURRENT_LIST_DIR}/http_connection.h
    ${CMAKE_CURRENT_LIST_DIR}/https_server.h
)
set_target_properties(tavrimex_network PROPERTIES AUTOMOC ON)
