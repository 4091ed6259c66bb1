target_sources(tavrimex_network PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/mdns_txt.cpp
    ${CMAKE_CURRENT_LIST_DIR}/candidate_ranking.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mdns_backend.cpp
    ${CMAKE_CURRENT_LIST_DIR}/avahi_qt_poll.cpp
    ${CMAKE_CURRENT_LIST_DIR}/link_addresses.cpp
    ${CMAKE_CURRENT_LIST_DIR}/avahi_mdns_backend.cpp
    ${CMAKE_CURRENT_LIST_DIR}/avahi_broadcast.cpp
    ${CMAKE_CURRENT_LIST_DIR}/avahi_discovery.cpp
)
set_property(TARGET tavrimex_network PROPERTY AUTOMOC ON)
# The embedded mDNS stack (LGPL, linked dynamically).
find_package(PkgConfig REQUIRED)
pkg_check_modules(AVAHI_CORE REQUIRED IMPORTED_TARGET GLOBAL avahi-core)
target_link_libraries(tavrimex_network PRIVATE PkgConfig::AVAHI_CORE)
