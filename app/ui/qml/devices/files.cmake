# The devices screens: QML files, the C++ sources that join the Tavrimex.Ui module, and the
# view-model libraries they need.
list(APPEND ui_qml_files
    qml/devices/DevicesPage.qml
    qml/devices/ThisDeviceHeaderCard.qml
    qml/devices/DragHandle.qml
    qml/devices/ReorderableItems.qml
    qml/devices/DevicesEmptyList.qml
    qml/devices/DevicesTypeIcon.qml
    qml/devices/AllowedActionsDialog.qml
    qml/devices/NearbyDevicesDialog.qml
    qml/devices/AddDeviceByAddressDialog.qml
    qml/devices/PairingRequestPage.qml
)
list(APPEND ui_qml_sources
    qml/devices/devices_screens.cpp
    qml/devices/devices_screens.h
)
list(APPEND ui_qml_links
    tavrimex_ui_devices
    tavrimex_ui_shell
)
# The module's generated type registrations include each header by its bare name.
include_directories(${CMAKE_CURRENT_LIST_DIR})
