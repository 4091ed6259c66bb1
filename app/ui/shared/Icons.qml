pragma Singleton
import QtQuick
import Tavrimex.Ui

// The glyphs the screens name, by what they mean. Each is an SVG file of the module's
// icons/ folder named "<font>_0x<code point>.svg" (MI: Material icons, MDI: Material Design
// Icons, APP: the app's own), so a screen never writes a code point and the icon check
// finds every file named here. Glyphs a view model picks (the power actions) come from C++.
QtObject {
    readonly property url add: "icons/MI_0xE047.svg"
    readonly property url arrowBack: "icons/MI_0xE092.svg"
    readonly property url check: "icons/MI_0xE156.svg"
    readonly property url checkBox: "icons/MI_0xE157.svg"
    readonly property url checkBoxBlank: "icons/MI_0xE158.svg"
    readonly property url checkBoxOutlined: "icons/MI_0xEF46.svg"
    readonly property url checkCircle: "icons/MI_0xE159.svg"
    readonly property url checkCircleOutlined: "icons/MI_0xEF48.svg"
    readonly property url circleOutlined: "icons/MI_0xEF53.svg"
    readonly property url close: "icons/MI_0xE16A.svg"
    readonly property url darkMode: "icons/MI_0xE1B0.svg"
    readonly property url devices: "icons/MI_0xE1CB.svg"
    readonly property url dot: "icons/MI_0xE163.svg"
    readonly property url edit: "icons/MI_0xE21A.svg"
    readonly property url editNote: "icons/MI_0xF04F6.svg"
    readonly property url error: "icons/MI_0xF02A0.svg"
    readonly property url filter: "icons/MI_0xF06E.svg"
    readonly property url history: "icons/MI_0xE314.svg"
    readonly property url info: "icons/MI_0xE33D.svg"
    readonly property url infoOutlined: "icons/MI_0xF128.svg"
    readonly property url lightMode: "icons/MI_0xE37A.svg"
    readonly property url logout: "icons/MI_0xE3B3.svg"
    readonly property url menu: "icons/MI_0xE3DC.svg"
    readonly property url moreHoriz: "icons/MI_0xE402.svg"
    readonly property url moreVert: "icons/MI_0xE404.svg"
    readonly property url power: "icons/MI_0xE4E3.svg"
    readonly property url powerWatermark: "icons/MI_0xF00B8.svg"
    readonly property url questionMark: "icons/MI_0xF0555.svg"
    readonly property url refresh: "icons/MI_0xE514.svg"
    readonly property url replay: "icons/MI_0xE523.svg"
    readonly property url search: "icons/MI_0xE567.svg"
    readonly property url settings: "icons/MI_0xE57F.svg"
    readonly property url sleep: "icons/MI_0xEECB.svg"
    readonly property url tune: "icons/MI_0xE683.svg"
    readonly property url verifiedUser: "icons/MI_0xF47D.svg"
    readonly property url wake: "icons/MI_0xF4BC.svg"
    readonly property url warning: "icons/MI_0xF02A1.svg"

    readonly property url calendar: "icons/MDI_0xF00F6.svg"
    readonly property url checkBold: "icons/MDI_0xF0E1E.svg"
    readonly property url closeThick: "icons/MDI_0xF1398.svg"
    readonly property url coffee: "icons/MDI_0xF06CA.svg"
    readonly property url coffeeOff: "icons/MDI_0xF0FAB.svg"
    readonly property url databaseClock: "icons/MDI_0xF162A.svg"
    readonly property url deleteOutline: "icons/MDI_0xF0A7A.svg"
    readonly property url dotsCircle: "icons/MDI_0xF1978.svg"
    readonly property url lock: "icons/MDI_0xF0341.svg"
    readonly property url monitor: "icons/MDI_0xF0379.svg"
    readonly property url monitorOff: "icons/MDI_0xF0D90.svg"
    readonly property url reloadAlert: "icons/MDI_0xF110B.svg"
    readonly property url restart: "icons/MDI_0xF0709.svg"
    readonly property url themeLightDark: "icons/MDI_0xF050E.svg"

    readonly property url clearHistory: "icons/APP_0xE904.svg"

    // The device types' glyphs, one family but Linux's terminal window.
    readonly property url typeAndroid: "icons/MI_0xE085.svg"
    readonly property url typeIos: "icons/MI_0xE4AC.svg"
    readonly property url typeMac: "icons/MI_0xE369.svg"
    readonly property url typeWindows: "icons/MI_0xE1C3.svg"
    readonly property url typeLinux: "icons/MDI_0xF018D.svg"
    readonly property url typeUnknown: "icons/MI_0xE1CA.svg"
    readonly property url typeThisDevice: "icons/MI_0xE185.svg"

    // The glyph of a device type: the same on every row, card, chip and detail line. A value
    // no type has (a record from a newer version) reads as unknown, as its name would.
    function deviceType(type: int): url {
        switch (type) {
        case DeviceType.Android: return typeAndroid
        case DeviceType.Ios: return typeIos
        case DeviceType.Mac: return typeMac
        case DeviceType.Windows: return typeWindows
        case DeviceType.Linux: return typeLinux
        case DeviceType.ThisDevice: return typeThisDevice
        default: return typeUnknown
        }
    }
}
