# The history screens: QML files, the C++ sources that join the Tavrimex.Ui module, and the
# view-model libraries they need.
list(APPEND ui_qml_files
    history/HistoryPage.qml
    history/HistoryFilterChip.qml
    history/HistoryChipRow.qml
    history/HistorySelectionBar.qml
    history/HistoryResultBadge.qml
    history/HistoryEntryRow.qml
    history/HistoryList.qml
    history/HistoryDetailsSheet.qml
)
list(APPEND ui_qml_sources
    history/history_screens.cpp history/history_screens.h
)
list(APPEND ui_qml_links
    tavrimex_ui_history
)
# The module's generated type registrations include each header by its bare name.
list(APPEND ui_qml_include_dirs ${CMAKE_CURRENT_LIST_DIR})
