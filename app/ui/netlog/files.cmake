# The netlog screens: QML files, the C++ sources that join the Tavrimex.Ui module, and the
# view-model libraries they need.
list(APPEND ui_qml_files
    netlog/NetworkLogPage.qml
    netlog/LanguageDialog.qml
    netlog/LanguageSelector.qml
    netlog/TranslationSaveDialog.qml
)
list(APPEND ui_qml_sources
    netlog/pending_reply.h
    netlog/language_models.cpp netlog/language_models.h
    netlog/network_log_models.cpp netlog/network_log_models.h
)
list(APPEND ui_qml_links
    tavrimex_ui_settings
)
# The generated type registrations include the adapters' headers by their bare names.
list(APPEND ui_qml_include_dirs ${CMAKE_CURRENT_LIST_DIR})
