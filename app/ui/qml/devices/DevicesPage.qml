import QtQuick
import Tavrimex.Ui

// The tab's page inside the shell's content area. Until its screens are built it shows only
// its title. The shell calls actionButtonClicked() when the tab's action button is pressed.
Item {
    id: page
    objectName: "devicesPage"

    function actionButtonClicked() {}

    Text {
        anchors.centerIn: parent
        text: qsTrId("devicesTab.title")
        textFormat: Text.PlainText
        color: Theme.onSurface
        font.family: Theme.fontFamily
        font.pixelSize: 22
    }
}
