target_sources(tavrimex_network PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/pair_with_device.cpp
    ${CMAKE_CURRENT_LIST_DIR}/power_command_controller.cpp
)
