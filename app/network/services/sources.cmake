target_sources(tavrimex_network PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/favorites_peer_directory.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keep_awake_notifier.cpp
    ${CMAKE_CURRENT_LIST_DIR}/local_power_executor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/network_services.cpp
    ${CMAKE_CURRENT_LIST_DIR}/power_texts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/presence_bindings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/server_bindings.cpp
)
# The server's notices and history entries are worded in the user's language.
target_link_libraries(tavrimex_network PUBLIC tavrimex_i18n)
