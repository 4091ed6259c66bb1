# The power screens: QML files, the C++ sources that join the Tavrimex.Ui module, and the
# view-model libraries they need.
list(APPEND ui_qml_files
    power/PowerPage.qml
    power/PlaceholderShimmer.qml
    power/DevicePlaceholder.qml
    power/DeterminateRing.qml
    power/PullToRefresh.qml
    power/KeepAwakeBanner.qml
    power/DeviceTypeMenu.qml
    power/DeviceTypeMenuEntry.qml
    power/ScanRefreshButton.qml
    power/PowerActionSheet.qml
    power/PowerActionTile.qml
    power/KeepAwakeDialog.qml
    power/PowerOptionsSheet.qml
)
list(APPEND ui_qml_sources
    power/chevron_mark.cpp power/chevron_mark.h
    power/network_power_flow_command_ports.cpp power/network_power_flow_command_ports.h
    power/power_screens.cpp power/power_screens.h
    power/power_sheet_model.cpp power/power_sheet_model.h
    power/ring_arc.cpp power/ring_arc.h
    power/shimmer_band.cpp power/shimmer_band.h
)
list(APPEND ui_qml_links
    tavrimex_ui_power
)
# The module's generated type registrations include each header by its bare name.
list(APPEND ui_qml_include_dirs ${CMAKE_CURRENT_LIST_DIR})
