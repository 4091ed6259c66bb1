/*
 * Checks the decision rules of the Windows host by passing plain values in and comparing the
 * answers: text conversion, error messages, window placement, z-order, display state and
 * wake-on-LAN settings. The test code itself reads neither the registry nor a real window.
 * Registry data is built as raw bytes by small helpers and handed over with its type and length,
 * while window facts are filled in field by field. The tests share no state, so they can run in
 * any order. Most of the weight lies on edge cases: null or short input, odd remainders, negative
 * coordinates and letter case.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api_error.h"
#include "command_line.h"
#include "display_power.h"
#include "utf16.h"
#include "wake_on_lan_rules.h"
#include "window_geometry.h"
#include "z_order.h"

using namespace tavrimex::win;

namespace {

// Builds string data as raw UTF-16 units followed by a chosen number of NULs. The buffer starts
// zero-filled, so whatever the copy leaves untouched is the terminator: u"ON" with 2 NULs gives (2
// + 2) * 2 = 8 bytes, of which the first 4 are text.
std::vector<std::uint8_t> wideBytes(std::u16string_view text, std::size_t trailingNuls = 1) {
    std::vector<std::uint8_t> bytes((text.size() + trailingNuls) * 2, 0);
    std::memcpy(bytes.data(), text.data(), text.size() * 2);
    return bytes;
}

// Copies the value in the machine's own byte order. On little-endian Windows 0x100 becomes 00 01
// 00 00, so its case passes only if more than the first byte is read.
std::vector<std::uint8_t> dwordBytes(std::uint32_t value) {
    std::vector<std::uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// The size travels with the pointer because short and empty data are cases of their own; for an
// empty vector data() may be null.
bool enabled(std::uint32_t type, const std::vector<std::uint8_t>& data) {
    return IsRegistryValueEnabled(type, data.data(), data.size());
}

} // namespace

// Malformed text gives an empty result as a whole. The valid letters around a lone surrogate are
// not kept, and no replacement character is inserted.
TEST(WindowsUtf16Test, ConvertsEveryPlaneAndRejectsLoneSurrogates) {
    EXPECT_EQ(WideToUtf8(u"Ethernet 2"), "Ethernet 2");
    EXPECT_EQ(WideToUtf8(u"Grüße Ω €"), "Grüße Ω €");
    // U+1F600 takes two UTF-16 units and four UTF-8 bytes. The x after it shows that both units
    // were consumed and reading went on at the right place.
    EXPECT_EQ(WideToUtf8(u"\U0001F600x"), "\xF0\x9F\x98\x80x");
    EXPECT_EQ(WideToUtf8(u""), "");
    EXPECT_EQ(WideToUtf8(WideView(nullptr)), "");
    // Surrogates cannot be written as universal character names in a literal, so the units are
    // listed as numbers with their own terminating zero.
    const char16_t loneHigh[] = {u'a', 0xD83D, u'b', 0};
    const char16_t loneLow[] = {0xDE00, 0};
    const char16_t highAtEnd[] = {u'a', 0xD83D, 0};
    EXPECT_EQ(WideToUtf8(loneHigh), "");
    EXPECT_EQ(WideToUtf8(loneLow), "");
    EXPECT_EQ(WideToUtf8(highAtEnd), "");
}

TEST(WindowsCommandLineTest, DropsProgramNameAndKeepsOrder) {
    EXPECT_TRUE(ArgumentsAfterProgramName({u"tavrimex.exe"}).empty());
    // An empty list has no program name to drop and must not be indexed.
    EXPECT_TRUE(ArgumentsAfterProgramName({}).empty());
    // Arguments arrive already split, so "two words" stays one entry, and the results are UTF-8.
    EXPECT_EQ(ArgumentsAfterProgramName({u"C:\\t\\tavrimex.exe", u"-v", u"two words", u"/startup", u"Grüße"}),
              (std::vector<std::string>{"-v", "two words", "/startup", "Grüße"}));
}

// Error number 0 drops the whole suffix instead of printing "error 0". Printed as a signed 32-bit
// number, 0x80070005 would come out as -2147024891.
TEST(WindowsApiErrorTest, AppendsTheErrorNumberOnlyWhenSet) {
    EXPECT_EQ(ApiErrorMessage("LockWorkStation", 5), "LockWorkStation failed: Windows error 5");
    EXPECT_EQ(ApiErrorMessage("SetSuspendState", 0), "SetSuspendState failed");
    // Error numbers are unsigned: HRESULT-style values must not print as negative.
    EXPECT_EQ(ApiErrorMessage("ExitWindowsEx", 0x80070005u),
              "ExitWindowsEx failed: Windows error 2147942405");
}

// The factor is dpi / 96 and applies to position and size alike: 144 gives 1.5, so 10 becomes 15
// and 500 becomes 750.
TEST(WindowsGeometryTest, ScalesLogicalBoundsToMonitorDpi) {
    EXPECT_EQ(ScaleToDpi({10, 10}, {500, 600}, 96), (WindowBounds{{10, 10}, {500, 600}}));
    EXPECT_EQ(ScaleToDpi({10, 10}, {500, 600}, 144), (WindowBounds{{15, 15}, {750, 900}}));
    // 120 DPI is a 1.25 scale: 12.5 truncates to 12.
    EXPECT_EQ(ScaleToDpi({10, 10}, {500, 600}, 120), (WindowBounds{{12, 12}, {625, 750}}));
    // -12.5 goes to -12, toward zero; rounding down would give -13.
    EXPECT_EQ(ScaleToDpi({-10, 10}, {500, 600}, 120), (WindowBounds{{-12, 12}, {625, 750}}));
}

TEST(WindowsGeometryTest, CentresInWorkAreaWithTruncatingHalves) {
    struct Case {
        // The rectangles hold edges, not sizes: left, top, right, bottom. {300, 200, 1120, 880} is
        // therefore 820 by 680.
        RectI window, work;
        PointI expected;
    };
    // The expected point is the work area's origin plus half the free space: (1920 - 820) / 2 =
    // 550 and (1040 - 680) / 2 = 180. With the work area left of the origin, -1920 + (1920 - 500)
    // / 2 = -1210. A window larger than the area has negative free space and so starts outside it.
    const Case cases[] = {
        {{0, 0, 820, 680}, {0, 0, 1920, 1040}, {550, 180}},
        {{300, 200, 1120, 880}, {0, 0, 1920, 1040}, {550, 180}}, // position does not matter, size does
        {{0, 0, 821, 681}, {0, 0, 1920, 1040}, {549, 179}},      // odd remainder truncates
        {{0, 0, 500, 600}, {-1920, 0, 0, 1080}, {-1210, 240}},   // work area left of the origin
        {{0, 0, 2000, 1200}, {0, 0, 1920, 1040}, {-40, -80}},    // bigger than the work area
        {{0, 0, 2001, 1200}, {0, 0, 1920, 1040}, {-40, -80}},    // -81 / 2 truncates toward zero, not to -41
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CenteredPosition(c.window, c.work), c.expected)
            << c.window.right << "x" << c.window.bottom << " in " << c.work.left << ".." << c.work.right;
    }
}

TEST(WindowsZOrderTest, FirstQualifyingWindowDecides) {
    // Untouched facts describe an ordinary window of another process. The cases below change
    // single fields from there, so each result can be put down to that field.
    TopLevelWindowFacts other;
    EXPECT_EQ(ClassifyTopLevelWindow(other), ZOrderStep::OtherOnTop);
    TopLevelWindowFacts dialog;
    dialog.sameProcess = true;
    EXPECT_EQ(ClassifyTopLevelWindow(dialog), ZOrderStep::AppOnTop);
    TopLevelWindowFacts root;
    root.isAppRoot = true;
    root.visible = false; // reaching the app's own root decides before any skip rule
    EXPECT_EQ(ClassifyTopLevelWindow(root), ZOrderStep::AppOnTop);

    // Every entry breaks one condition and keeps the other defaults, under which it would count as
    // OtherOnTop. Each skip rule must therefore work alone; the index in the message tells which
    // one did not.
    std::vector<TopLevelWindowFacts> skipped(9);
    skipped[0].isWindow = false;
    skipped[1].visible = false;
    skipped[2].minimized = true;
    skipped[3].cloaked = true;
    skipped[4].isOwnRoot = false;
    skipped[5].toolWindow = true;
    skipped[6].rectRead = false;
    skipped[7].rectEmpty = true;
    skipped[8].className = u"WorkerW";
    for (std::size_t i = 0; i < skipped.size(); ++i) {
        EXPECT_EQ(ClassifyTopLevelWindow(skipped[i]), ZOrderStep::Skip) << i;
    }
    for (std::u16string_view shell :
         {u"Shell_TrayWnd", u"Shell_SecondaryTrayWnd", u"NotifyIconOverflowWindow", u"Progman", u"WorkerW"}) {
        EXPECT_TRUE(IsShellWindowClass(shell));
    }
    EXPECT_FALSE(IsShellWindowClass(u"shell_traywnd")); // the class compare is exact
    EXPECT_FALSE(IsShellWindowClass(u"Notepad"));

    // The first call is the only accepted combination here. Each line after it flips one flag,
    // showing that every one of the four can refuse on its own.
    EXPECT_TRUE(AppWindowCanBeOnTop(true, true, false, false));
    EXPECT_FALSE(AppWindowCanBeOnTop(false, true, false, false));
    EXPECT_FALSE(AppWindowCanBeOnTop(true, false, false, false));
    EXPECT_FALSE(AppWindowCanBeOnTop(true, true, true, false));
    EXPECT_FALSE(AppWindowCanBeOnTop(true, true, false, true));
}

TEST(WindowsDisplayPowerTest, ReadsOffOnAndDimmedOnly) {
    // The answer is an optional: one that holds false equals false, an empty one does not. This
    // line thus tells a display that is off from a state that could not be read.
    EXPECT_EQ(DisplayStateFromPowerSetting(true, 4, 0), false);
    EXPECT_EQ(DisplayStateFromPowerSetting(true, 4, 1), true);
    EXPECT_EQ(DisplayStateFromPowerSetting(true, 4, 2), true);
    // 8 passes as the second argument and 2 does not, so 4 is a lower bound and not an exact
    // match.
    EXPECT_EQ(DisplayStateFromPowerSetting(true, 8, 1), true);
    EXPECT_EQ(DisplayStateFromPowerSetting(true, 4, 3), std::nullopt);
    EXPECT_EQ(DisplayStateFromPowerSetting(true, 2, 0), std::nullopt);
    EXPECT_EQ(DisplayStateFromPowerSetting(false, 4, 0), std::nullopt);
}

TEST(WindowsWakeOnLanTest, RegistryValueTruthTable) {
    struct Case {
        std::uint32_t type;
        std::vector<std::uint8_t> data;
        bool expected;
        const char* label;
    };
    // Strings match without regard to case as a whole word, or by containing "enabled", which
    // "Disabled" does not. They are not trimmed. Numbers differ by type: any non-zero dword
    // counts, the string "2" does not, and binary data is judged by its first byte, so 00 01 is
    // off. Three bytes hold one whole UTF-16 unit, a single byte none.
    const Case cases[] = {
        {kRegSz, wideBytes(u"Enabled", 3), true, "Enabled + NULs"},
        {kRegSz, wideBytes(u"ON", 2), true, "ON + NULs"},
        {kRegSz, wideBytes(u"1"), true, "1"},
        {kRegSz, wideBytes(u"1", 0), true, "1 without NUL"},
        {kRegSz, wideBytes(u"TRUE"), true, "TRUE"},
        {kRegSz, wideBytes(u"Magic packet enabled"), true, "contains enabled"},
        {kRegExpandSz, wideBytes(u"on"), true, "expand sz on"},
        {kRegSz, wideBytes(u"Disabled"), false, "Disabled"},
        {kRegSz, wideBytes(u"0"), false, "0"},
        {kRegSz, wideBytes(u"off"), false, "off"},
        {kRegSz, wideBytes(u"2"), false, "2"},
        {kRegSz, wideBytes(u" on"), false, "leading space"},
        {kRegSz, wideBytes(u"", 1), false, "only a NUL"},
        {kRegSz, {'1'}, false, "one byte is no UTF-16 unit"},
        {kRegSz, {'1', 0, 'x'}, true, "odd trailing byte ignored"},
        {kRegDword, dwordBytes(1), true, "dword 1"},
        {kRegDword, dwordBytes(0x100), true, "dword 256"},
        {kRegDword, dwordBytes(0), false, "dword 0"},
        {kRegDword, {1, 0, 0}, false, "dword short"},
        {kRegBinary, {1}, true, "binary 01"},
        {kRegBinary, {0, 1}, false, "binary 00 01"},
        {kRegBinary, {}, false, "binary empty"},
        {kRegMultiSz, wideBytes(u"1", 2), false, "multi sz"},
        {11 /* REG_QWORD */, {1, 0, 0, 0, 0, 0, 0, 0}, false, "qword"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(enabled(c.type, c.data), c.expected) << c.label;
    }
}

TEST(WindowsWakeOnLanTest, PropertyNamesAndAdapterIds) {
    // Case and surrounding text do not matter, but the spelling in between does: "Magic_Packet"
    // below fails on its underscore.
    for (std::u16string_view name :
         {u"*WakeOnMagicPacket", u"WakeOnMagicPacketFromS5", u"Wake on Magic Packet",
          u"EnablePME_MagicPacket", u"MAGIC PACKET wake", u"S5WakeOnMagic"}) {
        EXPECT_TRUE(IsWakePropertyName(name)) << WideToUtf8(name);
    }
    for (std::u16string_view name :
         {u"*WakeOnPattern", u"Magic_Packet", u"WakeOnLan", u"", u"NetCfgInstanceId"}) {
        EXPECT_FALSE(IsWakePropertyName(name)) << WideToUtf8(name);
    }

    // Ids compare without regard to case, yet the braces belong to the id. An empty list matches
    // nothing, not even an empty id.
    const std::vector<std::string> ids{"{0e4bc59c-1e39-4c5b-9e46-aa0000000001}"};
    EXPECT_TRUE(IsListedAdapterId(ids, u"{0E4BC59C-1E39-4C5B-9E46-AA0000000001}"));
    EXPECT_TRUE(IsListedAdapterId(ids, u"{0e4bc59c-1e39-4c5b-9e46-aa0000000001}"));
    EXPECT_FALSE(IsListedAdapterId(ids, u"{0e4bc59c-1e39-4c5b-9e46-aa0000000002}"));
    EXPECT_FALSE(IsListedAdapterId(ids, u"0e4bc59c-1e39-4c5b-9e46-aa0000000001"));
    EXPECT_FALSE(IsListedAdapterId({}, u""));

    // All three arguments must agree: a non-zero address length, an Ethernet or Wi-Fi type, and
    // the final flag. The refusals below fail one of them each.
    EXPECT_TRUE(IsWakeCapableAdapter(6, kIfTypeEthernet, true));
    EXPECT_TRUE(IsWakeCapableAdapter(6, kIfTypeIeee80211, true));
    EXPECT_FALSE(IsWakeCapableAdapter(0, kIfTypeEthernet, true)); // no hardware address
    EXPECT_FALSE(IsWakeCapableAdapter(6, 24, true));              // software loopback
    EXPECT_FALSE(IsWakeCapableAdapter(6, 131, true));             // tunnel
    EXPECT_FALSE(IsWakeCapableAdapter(6, kIfTypeEthernet, false));
}

TEST(WindowsWakeOnLanTest, StatusFromWhatTheScanRead) {
    const auto off = wideBytes(u"0");
    const auto on = dwordBytes(1);

    // The status depends on the property values that were read; the two numbers count adapters and
    // properties. Without any value it is "unknown", not "disabled".
    EXPECT_EQ(WakeOnLanTally{}.result(), (WakeOnLanStatus{"unknown", 0, 0}));

    WakeOnLanTally oneOff;
    oneOff.addCheckedAdapter();
    oneOff.addWakeProperty(kRegSz, off.data(), off.size());
    EXPECT_EQ(oneOff.result(), (WakeOnLanStatus{"disabled", 1, 1}));

    // One enabled property decides for the whole machine. The off value added afterwards raises
    // the counts to 2 and 2 but does not take the status back.
    WakeOnLanTally oneOfTwoOn;
    oneOfTwoOn.addCheckedAdapter();
    oneOfTwoOn.addWakeProperty(kRegDword, on.data(), on.size());
    oneOfTwoOn.addCheckedAdapter();
    oneOfTwoOn.addWakeProperty(kRegSz, off.data(), off.size());
    EXPECT_EQ(oneOfTwoOn.result(), (WakeOnLanStatus{"enabled", 2, 2}));

    // An adapter that was checked but gave no value still counts as checked, and the status stays
    // "unknown".
    WakeOnLanTally noValue;
    noValue.addCheckedAdapter();
    EXPECT_EQ(noValue.result(), (WakeOnLanStatus{"unknown", 1, 0}));
}
