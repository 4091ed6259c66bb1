# The settings screens: QML files, the C++ sources that join the Tavrimex.Ui module, and the
# view-model libraries they need.
list(APPEND ui_qml_files
    settings/SettingsPage.qml
    settings/SettingsSectionCard.qml
    settings/SettingsRow.qml
    settings/SettingsSwitchRow.qml
    settings/SettingsThemeRow.qml
    settings/SettingsTextField.qml
    settings/WolStatusCard.qml
    settings/NetworkSettingsDialog.qml
    settings/NetworkSettingsField.qml
    settings/PrimaryColorDialog.qml
    settings/ColorWheel.qml
    settings/LanguageDialog.qml
)
list(APPEND ui_qml_sources
    settings/settings_screens.cpp settings/settings_screens.h
    settings/language_screens.cpp settings/language_screens.h
    settings/translation_save_dialog.cpp settings/translation_save_dialog.h
)
list(APPEND ui_qml_links
    tavrimex_ui_settings tavrimex_ui_history
)
# The module's generated type registrations include each header by its bare name.
list(APPEND ui_qml_include_dirs ${CMAKE_CURRENT_LIST_DIR})
