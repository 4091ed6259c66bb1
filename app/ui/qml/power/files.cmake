# The power screens: QML files, the C++ sources that join the Tavrimex.Ui module, and the
# view-model libraries they need.
list(APPEND ui_qml_files
    qml/power/PowerPage.qml
    qml/power/PlaceholderShimmer.qml
    qml/power/DevicePlaceholder.qml
    qml/power/DeterminateRing.qml
    qml/power/PullToRefresh.qml
    qml/power/KeepAwakeBanner.qml
    qml/power/DeviceTypeMenu.qml
    qml/power/ScanRefreshButton.qml
    qml/power/PowerActionSheet.qml
    qml/power/PowerActionTile.qml
    qml/power/KeepAwakeDialog.qml
    qml/power/PowerOptionsSheet.qml
)
list(APPEND ui_qml_sources
    qml/power/network_power_flow_backend.cpp qml/power/network_power_flow_backend.h
    qml/power/power_screens.cpp qml/power/power_screens.h
    qml/power/power_sheet_model.cpp qml/power/power_sheet_model.h
)
list(APPEND ui_qml_links
    tavrimex_ui
)
# The module's generated type registrations include each header by its bare name.
include_directories(${CMAKE_CURRENT_LIST_DIR})
