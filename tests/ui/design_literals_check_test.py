#!/usr/bin/env python3
"""The DesignLiterals check itself: which bindings it takes for a design value written as a
number, and how it holds a tree of QML against the accepted list."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "check_design_literals.py")
sys.path.insert(0, os.path.dirname(SCRIPT))
import check_design_literals  # noqa: E402


class FindingsTest(unittest.TestCase):
    # (what, QML, the bindings reported)
    CASES = [
        ("a token, zero and a ratio are no literals", """
            Column { spacing: Theme.spacingS; padding: 0
                Rectangle { radius: height / 2; anchors.margins: Theme.spacingS * 2 } }""", []),
        ("literals in each kind of binding", """
            Column {
                spacing: 10
                anchors { left: parent.left; leftMargin: 16 }
                Rectangle { radius: 8 }
                Text { font.pixelSize: 13; font { pointSize: 9 } }
                Item { anchors.topMargin: 2; rightPadding: 44; bodyTopInset: 12 }
            }""", ["spacing: 10", "leftMargin: 16", "radius: 8", "pixelSize: 13", "pointSize: 9",
                   "topMargin: 2", "rightPadding: 44", "bodyTopInset: 12"]),
        ("a literal inside a conditional or a sum", """
            Item { radius: card ? 16 : 0
                leftMargin: Theme.spacingS + 4
                spacing: Math.max(16, free / 5) }""",
         ["radius: card ? 16 : 0", "leftMargin: Theme.spacingS + 4",
          "spacing: Math.max(16, free / 5)"]),
        ("a declared padding or margin property, by its name", """
            Item { property real sidePadding: 16; readonly property int innerMargin: 4 }""",
         ["sidePadding: 16", "innerMargin: 4"]),
        ("a comparison and a name that only ends like one", """
            Text { font.pixelSize: code.length < 4 ? Theme.codeBadgeLarge : Theme.codeBadgeSmall
                x: limiter.leftPadding + 2; bottomMarginText: "12" }""", []),
        ("sizes: width, height and every ...Width and ...Height, in any group", """
            IconImage { width: 24; height: Theme.iconMedium; sourceSize.width: 24
                implicitHeight: Math.max(48, label.implicitHeight + 20)
                Layout.preferredWidth: 40; Layout.minimumHeight: 36; Layout.maximumWidth: 540
                border.width: 1; strokeWidth: 3; minimumPixelSize: 9
                readonly property int panelWidth: 220 }""",
         ["width: 24", "width: 24", "implicitHeight: Math.max(48, label.implicitHeight + 20)",
          "preferredWidth: 40", "minimumHeight: 36", "maximumWidth: 540", "width: 1",
          "strokeWidth: 3", "minimumPixelSize: 9", "panelWidth: 220"]),
        ("a size token, a share of another size and a line height factor", """
            Item { width: parent.width / 2; height: Theme.touchTarget; lineHeight: 1.45
                implicitWidth: 0; maximumLineCount: 2 }""", []),
        ("comments and strings", """
            Item { // spacing: 10
                /* radius: 8 */ property string s: "padding: 6"
                spacing: Theme.spacingXs // was 4
            }""", []),
    ]

    def test_cases(self):
        for what, qml, expected in self.CASES:
            with self.subTest(what):
                got = [b for _, b in check_design_literals.findings(textwrap.dedent(qml))]
                self.assertEqual(got, expected)

    def test_line_numbers(self):
        qml = "Item {\n    spacing: 4\n\n    Rectangle { radius: 12 }\n}\n"
        self.assertEqual(check_design_literals.findings(qml),
                         [(2, "spacing: 4"), (4, "radius: 12")])


class AcceptedListTest(unittest.TestCase):
    def run_check(self, files, accepted):
        with tempfile.TemporaryDirectory() as root:
            for rel, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
                with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
                    f.write(textwrap.dedent(text))
            listed = os.path.join(root, "accepted.txt")
            with open(listed, "w", encoding="utf-8") as f:
                f.write(textwrap.dedent(accepted))
            run = subprocess.run([sys.executable, SCRIPT, "--root", root, "--accepted", listed],
                                 capture_output=True, text=True, timeout=60)
            return run.returncode, run.stdout

    FILES = {
        "area/Page.qml": "Column {\n    spacing: 10\n    padding: Theme.spacingL\n}\n",
        "shell/Bar.qml": "Row { spacing: 6; leftPadding: 2 }\n",
    }

    def test_every_literal_accepted(self):
        code, out = self.run_check(self.FILES, """
            # comment
            area/Page.qml | spacing: 10 | spec value
            shell/* | * | being reworked
            """)
        self.assertEqual(code, 0, out)
        self.assertIn("3 literal bindings, 3 accepted", out)

    def test_unlisted_literal_fails_with_its_place(self):
        code, out = self.run_check(self.FILES, "shell/* | * | being reworked\n")
        self.assertEqual(code, 1)
        self.assertIn("area/Page.qml:2: spacing: 10", out)

    def test_stale_entry_fails(self):
        code, out = self.run_check(self.FILES, """
            area/Page.qml | spacing: 10 | spec value
            area/Page.qml | radius: 5 | gone
            shell/* | * | being reworked
            """)
        self.assertEqual(code, 1)
        self.assertIn("`area/Page.qml | radius: 5` matches no binding", out)

    def test_malformed_entry_fails(self):
        code, out = self.run_check(self.FILES, "area/Page.qml | spacing: 10\n")
        self.assertNotEqual(code, 0)


if __name__ == "__main__":
    unittest.main()
