# Listener and watcher types are QObjects with signals.
set_property(TARGET tavrimex_network PROPERTY AUTOMOC ON)
target_sources(tavrimex_network PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ipv4_address.cpp
    ${CMAKE_CURRENT_LIST_DIR}/scan_ip_range.cpp
    ${CMAKE_CURRENT_LIST_DIR}/network_adapter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/multicast_announcement.cpp
)
target_sources(tavrimex_network PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/announcement_scheduler.cpp
    ${CMAKE_CURRENT_LIST_DIR}/multicast_interfaces.cpp
    ${CMAKE_CURRENT_LIST_DIR}/multicast_socket.cpp
)
target_sources(tavrimex_network PRIVATE ${CMAKE_CURRENT_LIST_DIR}/network_change_watcher.cpp)
