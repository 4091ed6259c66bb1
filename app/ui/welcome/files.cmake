# The welcome screens: QML files, the C++ sources that join the Tavrimex.Ui module, and the
# view-model libraries they need.
list(APPEND ui_qml_files
    welcome/WelcomeWizard.qml
    welcome/FeatureCard.qml
)
list(APPEND ui_qml_sources
    welcome/welcome_gate.h
    welcome/welcome_screens.cpp welcome/welcome_screens.h
)
list(APPEND ui_qml_links
    tavrimex_ui_welcome
)
# The generated type registrations include the adapters' headers by their bare names.
list(APPEND ui_qml_include_dirs ${CMAKE_CURRENT_LIST_DIR})
