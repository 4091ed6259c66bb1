import QtQuick
import Tavrimex.Ui

// The palette page of the colour picker: a hue ring around a square of saturation (left to
// right) and brightness (top to bottom). Every press and drag reports a colour at once.
Item {
    id: wheel
    property color color: "red"
    property real ringWidth: 16
    // Kept while the colour has no hue of its own (greys), so the square keeps its tint.
    property real hue: color.hsvHue >= 0 ? color.hsvHue : 0
    readonly property real radius: width / 2
    readonly property real squareSide: Math.floor((radius - ringWidth - 6) * Math.SQRT2)
    signal picked(color color)

    implicitWidth: 216
    implicitHeight: 216

    onColorChanged: if (color.hsvHue >= 0 && color.hsvSaturation > 0) hue = color.hsvHue

    Canvas {
        id: ring
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const c = wheel.radius
            const gradient = ctx.createConicalGradient(c, c, 0)
            for (let i = 0; i <= 6; ++i)
                gradient.addColorStop(i / 6, Qt.hsva(i / 6 % 1, 1, 1, 1))
            ctx.fillStyle = gradient
            ctx.beginPath()
            ctx.arc(c, c, c, 0, 2 * Math.PI, false)
            ctx.arc(c, c, c - wheel.ringWidth, 0, 2 * Math.PI, true)
            ctx.closePath()
            ctx.fill()
        }
    }

    // The conical gradient runs counter-clockwise from three o'clock.
    function hueAt(dx, dy) {
        let a = Math.atan2(-dy, dx) / (2 * Math.PI)
        return a < 0 ? a + 1 : a
    }

    Rectangle {
        id: ringMarker
        readonly property real angle: wheel.hue * 2 * Math.PI
        readonly property real mid: wheel.radius - wheel.ringWidth / 2
        x: wheel.radius + Math.cos(angle) * mid - width / 2
        y: wheel.radius - Math.sin(angle) * mid - height / 2
        width: wheel.ringWidth + 4
        height: width
        radius: width / 2
        color: "transparent"
        border.width: 3
        border.color: "white"
    }

    Item {
        id: square
        objectName: "colorWheelSquare"
        width: wheel.squareSide
        height: wheel.squareSide
        anchors.centerIn: parent
        Rectangle {
            anchors.fill: parent
            color: Qt.hsva(wheel.hue, 1, 1, 1)
        }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "white" }
                GradientStop { position: 1; color: "transparent" }
            }
        }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: "black" }
            }
        }
        Rectangle {
            x: wheel.color.hsvSaturation * square.width - width / 2
            y: (1 - wheel.color.hsvValue) * square.height - height / 2
            width: 14
            height: 14
            radius: Theme.cornerFull
            color: "transparent"
            border.width: 2
            border.color: wheel.color.hsvValue > 0.5 ? "black" : "white"
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        // What the press started on: the ring turns the hue, the square sets the rest.
        property string target: ""
        function report(mx, my) {
            if (target === "ring") {
                wheel.hue = wheel.hueAt(mx - wheel.radius, my - wheel.radius)
                const s = Math.max(wheel.color.hsvSaturation, 0.05)
                const v = Math.max(wheel.color.hsvValue, 0.05)
                wheel.picked(Qt.hsva(wheel.hue, s, v, 1))
            } else if (target === "square") {
                const s = Math.min(1, Math.max(0, (mx - square.x) / square.width))
                const v = 1 - Math.min(1, Math.max(0, (my - square.y) / square.height))
                wheel.picked(Qt.hsva(wheel.hue, s, v, 1))
            }
        }
        onPressed: mouse => {
            const dx = mouse.x - wheel.radius
            const dy = mouse.y - wheel.radius
            const d = Math.sqrt(dx * dx + dy * dy)
            if (d <= wheel.radius && d >= wheel.radius - wheel.ringWidth - 4)
                target = "ring"
            else if (mouse.x >= square.x && mouse.x <= square.x + square.width
                     && mouse.y >= square.y && mouse.y <= square.y + square.height)
                target = "square"
            else
                target = ""
            report(mouse.x, mouse.y)
        }
        onPositionChanged: mouse => report(mouse.x, mouse.y)
        onReleased: target = ""
    }
}
