import QtQuick
import QtQuick.Controls.impl
import Tavrimex.Ui

// The icon of a device type. The bundled glyphs have no per-type pictures yet, so every type
// shows the generic devices glyph, tinted like the text beside it.
IconImage {
    id: icon
    property int deviceType: DeviceType.Unknown
    property real size: 40

    width: size
    height: size
    sourceSize.width: size
    sourceSize.height: size
    color: Theme.onSurface
    source: Icons.device
}
