# The devices screens: QML files, the C++ sources that join the Tavrimex.Ui module, and the
# view-model libraries they need.
list(APPEND ui_qml_files
    devices/DevicesPage.qml
    devices/ThisDeviceHeaderCard.qml
    devices/DragHandle.qml
    devices/ReorderableItems.qml
    devices/DevicesEmptyList.qml
    devices/DevicesTypeIcon.qml
    devices/AllowedActionsDialog.qml
    devices/NearbyDevicesDialog.qml
    devices/AddDeviceByAddressDialog.qml
    devices/PairingRequestPage.qml
)
list(APPEND ui_qml_sources
    devices/devices_dialogs.cpp devices/devices_dialogs.h
    devices/devices_screens.cpp
    devices/devices_screens.h
    devices/pairing_request_screens.cpp devices/pairing_request_screens.h
)
list(APPEND ui_qml_links
    tavrimex_ui_devices
    tavrimex_ui_shared
)
# The module's generated type registrations include each header by its bare name.
list(APPEND ui_qml_include_dirs ${CMAKE_CURRENT_LIST_DIR})
