target_sources(tavrimex_network PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/local_mac_addresses.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mac_address.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wake_on_lan_sender.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wake_targets.cpp
)
