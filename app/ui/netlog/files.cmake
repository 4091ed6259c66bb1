# The netlog screens: QML files, the C++ sources that join the Tavrimex.Ui module, and the
# view-model libraries they need.
list(APPEND ui_qml_files
    netlog/NetworkLogPage.qml
)
list(APPEND ui_qml_sources
    netlog/network_log_screens.cpp netlog/network_log_screens.h
)
list(APPEND ui_qml_links
    tavrimex_ui_netlog
)
# The generated type registrations include the adapters' headers by their bare names.
list(APPEND ui_qml_include_dirs ${CMAKE_CURRENT_LIST_DIR})
