target_sources(tavrimex_network PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ipv4_address.cpp
    ${CMAKE_CURRENT_LIST_DIR}/scan_ip_range.cpp
    ${CMAKE_CURRENT_LIST_DIR}/network_adapter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/multicast_announcement.cpp
)
