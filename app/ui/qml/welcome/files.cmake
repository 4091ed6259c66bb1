# The welcome screens: QML files, the C++ sources that join the Tavrimex.Ui module, and the
# view-model libraries they need.
list(APPEND ui_qml_files
    qml/welcome/WelcomeWizard.qml
)
list(APPEND ui_qml_sources
    qml/welcome/welcome_gate.h
    qml/welcome/welcome_wizard_model.cpp qml/welcome/welcome_wizard_model.h
)
list(APPEND ui_qml_links
    tavrimex_ui_settings
)
# The generated type registrations include the adapters' headers by their bare names.
include_directories(${CMAKE_CURRENT_LIST_DIR})
