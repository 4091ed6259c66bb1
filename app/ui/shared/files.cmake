# The shared elements of the screens (frames, buttons, the dialog host, the device tile) and
# the shared C++ that joins the Tavrimex.Ui module: the UI context, the theme's QML side, the
# dialog request and the dialog, toast and navigation services, the UI port's implementation,
# the language list that the language dialog and the welcome wizard show.
list(APPEND ui_qml_files
    shared/AppBackground.qml
    shared/AppSwitch.qml
    shared/AppText.qml
    shared/AppTextField.qml
    shared/BottomSheetFrame.qml
    shared/CloseIconButton.qml
    shared/ConfirmDialog.qml
    shared/ConfirmSheet.qml
    shared/DeviceCardLayout.qml
    shared/DeviceStatusBadge.qml
    shared/DeviceTile.qml
    shared/DialogFrame.qml
    shared/DialogHost.qml
    shared/ElevatedButton.qml
    shared/FilledButton.qml
    shared/FloatingActionButton.qml
    shared/FocusRing.qml
    shared/LanguageSelector.qml
    shared/Icons.qml
    shared/PageFrame.qml
    shared/RoutePopup.qml
    shared/Scrim.qml
    shared/TextButton.qml
    shared/TextInputDialog.qml
    shared/ToastBar.qml
)
list(APPEND ui_qml_sources
    shared/app_services.h
    shared/content_width_limiter.cpp shared/content_width_limiter.h
    shared/dialog_request.cpp shared/dialog_request.h
    shared/edge_border_image.cpp shared/edge_border_image.h
    shared/dialog_service.h
    shared/hover_refresh.cpp shared/hover_refresh.h
    shared/keyboard_focus.cpp shared/keyboard_focus.h
    shared/navigator.h
    shared/notice_toaster.cpp shared/notice_toaster.h
    shared/provided_images.cpp shared/provided_images.h
    shared/qml_device_type.h
    shared/quick_dialog_service.cpp shared/quick_dialog_service.h
    shared/quick_language_list.h
    shared/quick_ui_port.cpp shared/quick_ui_port.h
    shared/raised_card_provider.cpp shared/raised_card_provider.h
    shared/route_stack.cpp shared/route_stack.h
    shared/theme.cpp shared/theme.h
    shared/theme_fade.cpp shared/theme_fade.h
    shared/tinted_icon_provider.cpp shared/tinted_icon_provider.h
    shared/this_device_model.cpp shared/this_device_model.h
    shared/toast_presenter.cpp shared/toast_presenter.h
    shared/toast_service.h
    shared/ui_context.cpp shared/ui_context.h
)
list(APPEND ui_qml_links
    tavrimex_ui_shared
)
# The module's generated type registrations include each header by its bare name.
list(APPEND ui_qml_include_dirs ${CMAKE_CURRENT_LIST_DIR})
