# The shell screens: QML files, the C++ sources that join the Tavrimex.Ui module, and the
# view-model libraries they need.
list(APPEND ui_qml_files
    qml/shell/AboutPage.qml
    qml/shell/AppShell.qml
    qml/shell/BottomTabBar.qml
    qml/shell/CloseIconButton.qml
    qml/shell/DeviceCardLayout.qml
    qml/shell/DeviceStatusBadge.qml
    qml/shell/DeviceTile.qml
    qml/shell/GradientBackdrop.qml
    qml/shell/LicencePage.qml
    qml/shell/ShellNavigationList.qml
    qml/shell/SideNavigationPanel.qml
)
list(APPEND ui_qml_sources
    qml/shell/content_width_limiter.cpp qml/shell/content_width_limiter.h
    qml/shell/shell_screens.cpp qml/shell/shell_screens.h
)
list(APPEND ui_qml_links
    tavrimex_ui_shell
)
# The module's generated type registrations include these headers by their bare names.
include_directories(${CMAKE_CURRENT_LIST_DIR})
