# The history screens: QML files, the C++ sources that join the Tavrimex.Ui module, and the
# view-model libraries they need.
list(APPEND ui_qml_files
    qml/history/HistoryPage.qml
    qml/history/HistoryFilterChip.qml
    qml/history/HistoryChipRow.qml
    qml/history/HistorySelectionBar.qml
    qml/history/HistoryResultBadge.qml
    qml/history/HistoryEntryRow.qml
    qml/history/HistoryDetailsSheet.qml
)
list(APPEND ui_qml_sources
    qml/history/history_page_model.cpp qml/history/history_page_model.h
)
list(APPEND ui_qml_links
    tavrimex_ui_history
)
# The module's generated type registrations include each header by its bare name.
include_directories(${CMAKE_CURRENT_LIST_DIR})
