target_sources(tavrimex_network PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/api_route.cpp
    ${CMAKE_CURRENT_LIST_DIR}/error_body.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pair_dto.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pair_id.cpp
    ${CMAKE_CURRENT_LIST_DIR}/power_action_dto.cpp
    ${CMAKE_CURRENT_LIST_DIR}/register_dto.cpp
)
