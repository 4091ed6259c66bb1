# Presence and discovery: the nearby-device registry, network state, multicast, mDNS, scans.
target_sources(tavrimex_network PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/presence_ports.cpp
    ${CMAKE_CURRENT_LIST_DIR}/presence_record.cpp
    ${CMAKE_CURRENT_LIST_DIR}/quiet_probe.cpp
    ${CMAKE_CURRENT_LIST_DIR}/nearby_devices_notifier.cpp
    ${CMAKE_CURRENT_LIST_DIR}/heartbeat_cycle.cpp
    ${CMAKE_CURRENT_LIST_DIR}/endpoint_verification.cpp
    ${CMAKE_CURRENT_LIST_DIR}/nearby_scans.cpp
    ${CMAKE_CURRENT_LIST_DIR}/network_state_notifier.cpp
    ${CMAKE_CURRENT_LIST_DIR}/multicast_service.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mdns_presence_service.cpp
    ${CMAKE_CURRENT_LIST_DIR}/discovery_controller.cpp
)
