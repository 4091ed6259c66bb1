"""The icon check on small trees: what it must find missing, and what it must let pass."""

import importlib.util
import os
import tempfile
import textwrap
import unittest

SCRIPT = os.environ.get("TAVRIMEX_CHECK_ICONS",
                        os.path.join(os.path.dirname(__file__), "..", "..", "..", "scripts", "check_icons.py"))
loader_spec = importlib.util.spec_from_file_location("check_icons", SCRIPT)
check_icons = importlib.util.module_from_spec(loader_spec)
loader_spec.loader.exec_module(check_icons)

HEADER = "code_point\tfont\ticon_name\tpackage\tfile\twhere_used\tnote\n"


class IconCheckTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.icons = os.path.join(self.tmp.name, "icons")
        self.qml = os.path.join(self.tmp.name, "qml")
        os.makedirs(self.icons)
        os.makedirs(self.qml)
        for name in ("LICENSE.material-design-icons", "LICENSE.mdi", "MI_0xE21A.svg", "MDI_0xF0341.svg"):
            self.write(os.path.join(self.icons, name), "x")
        self.table(["0xE21A\tMI\tedit", "0xF0341\tMDI\tlock-outline"])

    def tearDown(self):
        self.tmp.cleanup()

    def write(self, path, text):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)

    def table(self, rows):
        self.write(os.path.join(self.icons, "icons.tsv"), HEADER + "".join(r + "\n" for r in rows))

    def qml_file(self, name, body):
        self.write(os.path.join(self.qml, name), textwrap.dedent(body))

    def run_check(self, qml_dirs=None):
        problems, _ = check_icons.check(self.icons, [self.qml] if qml_dirs is None else qml_dirs)
        return problems

    def test_complete_tree_passes_in_both_naming_forms(self):
        self.qml_file("Edit.qml", """
            Button { icon.source: "qrc:/icons/MI_0xE21A.svg" }
            Button { icon.source: Icons.iconFile("MDI", 0xf0341) }
            Button { icon.source: Icons.iconFile('MI', 0x0E21A) }
            """)
        self.assertEqual(self.run_check(), [])

    def test_missing_qml_folder_has_nothing_to_check(self):
        self.assertEqual(self.run_check([os.path.join(self.tmp.name, "absent")]), [])

    def test_code_point_in_use_without_file_fails(self):
        self.qml_file("nested/Row.qml", """
            Image { source: "MI_0xE047.svg" }
            Button { icon.source: iconFile("MDI", 0xF0709) }
            """)
        self.qml_file("helper.js", "var x = 'APP_0xE904';\n")
        problems = self.run_check()
        self.assertEqual(len(problems), 3, problems)
        joined = "\n".join(problems)
        self.assertIn("Row.qml:2: MI 0xE047 has no file MI_0xE047.svg", joined)
        self.assertIn("Row.qml:3: MDI 0xF0709 has no file MDI_0xF0709.svg", joined)
        self.assertIn("helper.js:1: APP 0xE904 has no file APP_0xE904.svg", joined)

    def test_lower_case_file_name_and_unknown_font_fail(self):
        self.qml_file("A.qml", 'Image { source: "MI_0xe21a.svg" }\nImage { source: iconFile("XX", 0xE21A) }\n')
        problems = self.run_check()
        self.assertEqual(len(problems), 2, problems)
        self.assertIn("upper case (MI_0xE21A)", problems[0])
        self.assertIn("unknown font 'XX'", problems[1])

    def test_row_without_file_fails(self):
        self.table(["0xE21A\tMI\tedit", "0xF0341\tMDI\tlock-outline", "0xE047\tMI\tadd"])
        problems = self.run_check()
        self.assertEqual(len(problems), 1, problems)
        self.assertIn("icons.tsv:4: MI 0xE047 has no file MI_0xE047.svg", problems[0])

    def test_broken_table_rows_fail(self):
        self.table(["0xE21A\tMI\tedit", "0xF0341\tMDI\tlock-outline", "0xE21A\tMI\tedit again",
                    "0xe047\tMI\tadd", "0xE047\tFA\tadd"])
        problems = self.run_check()
        self.assertEqual(len(problems), 3, problems)
        self.assertIn("already in line 2", problems[0])
        self.assertIn("not 0x plus upper-case hex", problems[1])
        self.assertIn("unknown font 'FA'", problems[2])

    def test_missing_licence_fails(self):
        os.remove(os.path.join(self.icons, "LICENSE.mdi"))
        self.assertIn("LICENSE.mdi is missing", " ".join(self.run_check()))

    def test_main_exit_status(self):
        self.assertEqual(check_icons.main(["--icons", self.icons, "--qml", self.qml]), 0)
        os.remove(os.path.join(self.icons, "MI_0xE21A.svg"))
        self.assertEqual(check_icons.main(["--icons", self.icons, "--qml", self.qml]), 1)


if __name__ == "__main__":
    unittest.main()
