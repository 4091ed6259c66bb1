# The netlog screens: QML files, the C++ sources that join the Tavrimex.Ui module, and the
# view-model libraries they need.
list(APPEND ui_qml_files
    qml/netlog/NetworkLogPage.qml
    qml/netlog/LanguageDialog.qml
    qml/netlog/LanguageSelector.qml
    qml/netlog/TranslationSaveDialog.qml
)
list(APPEND ui_qml_sources
    qml/netlog/pending_reply.h
    qml/netlog/language_models.cpp qml/netlog/language_models.h
    qml/netlog/network_log_models.cpp qml/netlog/network_log_models.h
)
list(APPEND ui_qml_links
    tavrimex_ui_settings
)
# The generated type registrations include the adapters' headers by their bare names.
include_directories(${CMAKE_CURRENT_LIST_DIR})
