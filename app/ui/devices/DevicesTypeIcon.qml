import QtQuick
import QtQuick.Controls.impl
import Tavrimex.Ui

// The icon of a device type, tinted like the text beside it.
IconImage {
    id: icon
    property int deviceType: DeviceType.Unknown
    property real size: 40

    width: size
    height: size
    sourceSize.width: size
    sourceSize.height: size
    color: Theme.onSurface
    source: Icons.deviceType(deviceType)
}
