target_sources(tavrimex_network PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/body_reading.cpp
    ${CMAKE_CURRENT_LIST_DIR}/json_response.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pairing_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pairing_decision.cpp
    ${CMAKE_CURRENT_LIST_DIR}/power_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/power_throttle.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rate_limiter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/readiness_probe.cpp
    ${CMAKE_CURRENT_LIST_DIR}/router.cpp
    ${CMAKE_CURRENT_LIST_DIR}/server_notifier.cpp
)
