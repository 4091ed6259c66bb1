# The settings screens: QML files, the C++ sources that join the Tavrimex.Ui module, and the
# view-model libraries they need.
list(APPEND ui_qml_files
    qml/settings/SettingsPage.qml
    qml/settings/SettingsSectionCard.qml
    qml/settings/SettingsRow.qml
    qml/settings/SettingsSwitchRow.qml
    qml/settings/SettingsThemeRow.qml
    qml/settings/SettingsTextField.qml
    qml/settings/WolStatusCard.qml
    qml/settings/NetworkSettingsDialog.qml
    qml/settings/NetworkSettingsField.qml
    qml/settings/PrimaryColorDialog.qml
    qml/settings/ColorWheel.qml
)
list(APPEND ui_qml_sources
    qml/settings/settings_screens.cpp qml/settings/settings_screens.h
)
list(APPEND ui_qml_links
    tavrimex_ui_settings tavrimex_ui_history
)
# The module's generated type registrations include each header by its bare name.
include_directories(${CMAKE_CURRENT_LIST_DIR})
