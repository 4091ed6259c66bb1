import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavrimex.Ui

// The app's one window: the theme, the home page, the toast bar, the dialog host and the
// keyboard shortcuts. It is a child of the engine's view and takes the view's size.
ApplicationWindow {
    id: window
    objectName: "appWindow"
    title: "Tavrimex"
    color: Theme.surface

    // Popups take their theme from the window, so it is set here and nowhere else.
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.background: Theme.surface
    Material.foreground: Theme.onSurface
    font.family: Theme.fontFamily
    LayoutMirroring.enabled: Theme.rightToLeft
    LayoutMirroring.childrenInherit: true

    // A theme switch changes every colour in one frame, under a picture of the window as it
    // was, which then fades out: every control follows together, none shows the other theme
    // early.
    ThemeFade {
        objectName: "themeFade"
        parent: Overlay.overlay
        anchors.fill: parent
        z: 1000000
    }

    AppBackground {
        anchors.fill: parent
    }

    // The home page: the tab shell, and above it the place of the first-run welcome wizard
    // (the shell is built under it from the start, so its start-up runs on a first start too).
    Item {
        id: home
        objectName: "homePage"
        anchors.fill: parent
        clip: true

        AppShell {
            id: appShell
            anchors.fill: parent
        }
        Item {
            id: welcomeLayer
            objectName: "welcomeLayer"
            anchors.fill: parent
        }
    }

    DialogHost {
        id: dialogHost
        anchors.fill: parent
    }

    // A toast on the bare window lies over the pages' bottom: from its top edge, a small gap
    // above it, down to the pages' end (the bottom bar's top in the narrow layout).
    Binding {
        target: appShell
        property: "toastRoom"
        value: toastBar.visible && !toastBar.route
               ? toastBar.bottomClearance + toastBar.barHeight + Theme.spacingS
                 - (appShell.narrow ? appShell.bottomBarHeight : 0)
               : 0
    }

    ToastBar {
        id: toastBar
        presenter: UiContext.toasts
        // Above the bottom bar and the action button (or the history's selection bar, which
        // takes its place), a small gap apart.
        bottomClearance: (appShell.narrow ? appShell.bottomBarHeight : 0)
                         + (appShell.vm.actionButton !== ShellViewModel.None || appShell.vm.historySelectionMode
                            ? Theme.spacingL + 56 + Theme.spacingS : 0)
    }

    // The one Escape route: popups do not close on Escape themselves, the navigator closes
    // its top route, and on the bare window nothing happens.
    Shortcut {
        objectName: "escapeShortcut"
        sequences: ["Escape"]
        context: Qt.ApplicationShortcut
        onActivated: UiContext.navigator.closeTop()
    }

    Shortcut {
        objectName: "quitShortcut"
        sequences: ["Ctrl+Q"]
        enabled: UiContext.quitsWithControlQ
        context: Qt.ApplicationShortcut
        onActivated: UiContext.quit()
    }
}
