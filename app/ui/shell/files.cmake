# The shell screens: QML files, the C++ sources that join the Tavrimex.Ui module, and the
# view-model libraries they need.
list(APPEND ui_qml_files
    shell/AppWindow.qml
    shell/AboutPage.qml
    shell/AppShell.qml
    shell/BottomTabBar.qml
    shell/LicencePage.qml
    shell/LicenceTextPage.qml
    shell/ShellNavigationList.qml
    shell/SideNavigationPanel.qml
)
list(APPEND ui_qml_sources
    shell/app_window_host.cpp shell/app_window_host.h
    shell/shell_screens.cpp shell/shell_screens.h
    shell/window_focus.cpp shell/window_focus.h
)
list(APPEND ui_qml_links
    tavrimex_ui_shell
)
# The module's generated type registrations include these headers by their bare names.
list(APPEND ui_qml_include_dirs ${CMAKE_CURRENT_LIST_DIR})
