#!/usr/bin/env python3
"""The QmlLint check itself: which outer ids its enclosing-id rule accepts, and how it reads
qmllint's report against the accepted list (over a stand-in qmllint that prints a report)."""
import json
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "check_qmllint.py")
sys.path.insert(0, os.path.dirname(SCRIPT))
import check_qmllint  # noqa: E402

USE = "/*use*/"


def accepted(qml):
    """Whether the id right after the /*use*/ mark is one the enclosing-id rule accepts."""
    offset = qml.index(USE) + len(USE)
    name = qml[offset:].split(".")[0].split()[0]
    return check_qmllint.uses_enclosing_id(check_qmllint.object_tree(qml), name, offset)


class EnclosingIdRuleTest(unittest.TestCase):
    CASES = [
        ("the document's root from a delegate", True, """
            Item { id: page
                ListView { delegate: Item { width: /*use*/page.width } } }"""),
        ("a sibling of the view from a delegate", True, """
            Item { Item { id: limiter }
                Repeater { delegate: Item { width: /*use*/limiter.width } } }"""),
        ("an outer delegate from a nested one", True, """
            Item { Repeater { delegate: Item { id: row
                Repeater { delegate: Item { width: /*use*/row.width } } } } }"""),
        ("an inline Component's content from outside it", False, """
            Item { Component { id: card; Item { id: inner } }
                Repeater { delegate: Item { width: /*use*/inner.width } } }"""),
        ("a Component element's own id, which lives outside it", True, """
            Item { Component { id: card; Item {} }
                Repeater { delegate: Loader { sourceComponent: /*use*/card } } }"""),
        ("an id of a sibling delegate", False, """
            Item { Repeater { delegate: Item { id: first } }
                Repeater { delegate: Item { width: /*use*/first.width } } }"""),
        ("an inline component's id from the document", False, """
            Item { component Badge: Rectangle { id: badge }
                Repeater { delegate: Item { width: /*use*/badge.width } } }"""),
        ("a name no object has", False, """
            Item { Repeater { delegate: Item { width: /*use*/missing.width } } }"""),
        ("braces in strings, comments, regular expressions and JavaScript", True, """
            Item { id: page
                property string s: "}"  // }
                property var re: /#?[0-9]{0,6}/
                function f(x) { if (x) { return { id: 1 } } return x / 2 }
                Behavior on x { NumberAnimation {} }
                ListView { delegate: Item { width: /*use*/page.width } } }"""),
    ]

    def test_cases(self):
        for name, expected, qml in self.CASES:
            with self.subTest(name):
                self.assertEqual(accepted(textwrap.dedent(qml)), expected)


class AcceptedListTest(unittest.TestCase):
    """main() over a stand-in qmllint that reports two warnings in one file."""

    def run_check(self, accepted_lines, files=("A.qml",)):
        with tempfile.TemporaryDirectory() as root:
            qml = "Item {\n    id: page\n    ListView { delegate: Item { width: page.width } }\n    x: missing\n}\n"
            for f in files:
                with open(os.path.join(root, f), "w", encoding="utf-8") as out:
                    out.write(qml)

            def at(text, length):
                offset = qml.index(text)
                line = qml.count("\n", 0, offset) + 1
                return {"type": "warning", "message": "Unqualified access", "charOffset": offset,
                        "length": length, "line": line, "column": offset - qml.rfind("\n", 0, offset)}

            report = {"files": [{"filename": os.path.join(root, "A.qml"), "warnings": [
                at("page.width", 4), at("missing", 7),
                {"type": "info", "message": "Unused import", "charOffset": 0, "length": 1},
            ]}]}
            fake = os.path.join(root, "qmllint")
            with open(fake, "w", encoding="utf-8") as out:
                out.write(f"#!{sys.executable}\nprint({json.dumps(json.dumps(report))})\n")
            os.chmod(fake, 0o755)
            accepted = os.path.join(root, "accepted.txt")
            with open(accepted, "w", encoding="utf-8") as out:
                out.write("# a comment\n\n" + "\n".join(accepted_lines) + "\n")
            args = os.path.join(root, "args.txt")
            with open(args, "w", encoding="utf-8") as out:
                out.write("--bare\n" + "\n".join(os.path.join(root, f) for f in files) + "\n")
            run = subprocess.run([sys.executable, SCRIPT, "--qmllint", fake, "--accepted", accepted,
                                  "--root", root, "--args-file", args], capture_output=True, text=True)
            return run.returncode, run.stdout + run.stderr

    def test_a_warning_not_in_the_list_fails_with_its_place(self):
        code, out = self.run_check(["* | Unqualified access [<enclosing id>] | outer ids"])
        self.assertEqual(code, 1)
        self.assertIn("A.qml:4:8: Unqualified access [missing]", out)
        self.assertIn("2 warnings, 1 accepted", out)

    def test_every_warning_accepted_passes(self):
        code, out = self.run_check(["* | Unqualified access [<enclosing id>] | outer ids",
                                    "A.qml | Unqualified access [miss*] | a pattern"])
        self.assertEqual(code, 0, out)

    def test_an_entry_that_matches_nothing_fails(self):
        code, out = self.run_check(["A.qml | * | being reworked", "B.qml | * | gone"])
        self.assertEqual(code, 1)
        self.assertIn("matches no warning any more", out)

    def test_a_file_qmllint_did_not_report_on_fails(self):
        code, out = self.run_check(["A.qml | * | all"], files=("A.qml", "B.qml"))
        self.assertEqual(code, 1)
        self.assertIn("did not report on", out)

    def test_a_malformed_entry_fails(self):
        code, out = self.run_check(["A.qml | no reason"])
        self.assertEqual(code, 1)
        self.assertIn("expected `file | warning | reason`", out)


if __name__ == "__main__":
    unittest.main()
