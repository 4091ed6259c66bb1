# The netlog screens: QML files, the C++ sources that join the Tavrimex.Ui module, and the
# view-model libraries they need.
list(APPEND ui_qml_files
)
list(APPEND ui_qml_sources
)
list(APPEND ui_qml_links
)
