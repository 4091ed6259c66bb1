#!/usr/bin/env python3
"""The ViewNames check itself: which names it reads where the screens open a view or page by
its file, and how it holds them against the QML files the module's files.cmake list."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "check_view_names.py")
sys.path.insert(0, os.path.dirname(SCRIPT))
import check_view_names  # noqa: E402


class ReferencesTest(unittest.TestCase):
    # (what, file, source, the names read, how many calls it cannot follow)
    CASES = [
        ("a literal, also over two lines", "a.cpp", """
            co_await dialogs->showView(QStringLiteral("NearbyDevicesDialog"), model);
            co_await context->dialogs()->showView(
                QStringLiteral("PairingRequestPage"), model);""",
         ["NearbyDevicesDialog", "PairingRequestPage"], 0),
        ("a view variable set from a literal", "a.cpp", """
            const QString view = QStringLiteral("KeepAwakeDialog");
            const QVariant answer = co_await dialogs->showView(view, &model);""",
         ["KeepAwakeDialog"], 0),
        ("a helper with a view parameter, called with a literal", "a.cpp", """
            QCoro::Task<> showThen(QPointer<QuickDialogService> dialogs, QString view,
                                   QObject* page) {
                co_await dialogs->showView(view, nullptr);
            }
            void f() { start(showThen(m_context->dialogs(), QStringLiteral("LanguageDialog"),
                                      m_page.get())); }""",
         ["LanguageDialog"], 0),
        ("a view from anywhere else cannot be followed", "a.cpp", """
            co_await dialogs->showView(names.at(2), model);
            co_await dialogs->showView(QString::fromLatin1("KeepAwakeDialog"), model);""",
         [], 2),
        ("the service's own declaration is no call", "a.h", """
            QCoro::Task<QVariant> showView(QString view, QObject* model);""", [], 0),
        ("comments are not read", "a.cpp", """
            // showView(QStringLiteral("OldDialog"), model) opened it once
            /* const QString view = QStringLiteral("OtherDialog"); */
            int x = 1; // "qrc:/Tavrimex/Ui/Gone.qml" """, [], 0),
        ("a module URL, not the base URL of QML made from a string", "a.cpp", """
            const QUrl kWindowUrl(QStringLiteral("qrc:/Tavrimex/Ui/AppWindow.qml"));
            component.setData(QByteArray(kPage),
                              QUrl(QStringLiteral("qrc:/Tavrimex/Ui/InlineScenario.qml")));""",
         ["AppWindow"], 0),
        ("the QML forms", "Shell.qml", """
            Item {
                function open() { shell.pushPage("AboutPage", -1, {}) }
                TabPage { page: "PowerPage" }
                property url u: pageUrl("HistoryPage")
                function v() { return ownView("ConfirmSheet") }
                property string label: "SettingsPage"
            }""", ["AboutPage", "PowerPage", "HistoryPage", "ConfirmSheet"], 0),
    ]

    def test_cases(self):
        for what, path, source, names, problems in self.CASES:
            with self.subTest(what):
                got, cannot = check_view_names.references(path, textwrap.dedent(source))
                self.assertEqual(sorted(n for _, n in got), sorted(names))
                self.assertEqual(len(cannot), problems, cannot)

    def test_line_numbers(self):
        source = "// a\n\nf(showView(QStringLiteral(\"X\"), m));\n/* b\n*/ showView(y, m);\n"
        names, problems = check_view_names.references("a.cpp", source)
        self.assertEqual(names, [(3, "X")])
        self.assertEqual([line for line, _ in problems], [5])


class ModuleTest(unittest.TestCase):
    FILES = {
        "ui_areas.txt": "# the areas\npower\n",
        "shared/files.cmake": "list(APPEND ui_qml_files\n    shared/ConfirmDialog.qml\n)\n",
        "power/files.cmake": ("list(APPEND ui_qml_files\n    power/PowerPage.qml\n"
                              "    # power/OldSheet.qml\n    power/KeepAwakeDialog.qml\n)\n"
                              "list(APPEND ui_qml_sources\n    power/power_screens.cpp\n)\n"),
        "power/PowerPage.qml": "Item {}\n",
        "power/KeepAwakeDialog.qml": "Item {}\n",
        # On disk, but no files.cmake lists it: it is no file of the module.
        "power/Unlisted.qml": "Item {}\n",
    }

    def run_check(self, sources, extra=None):
        with tempfile.TemporaryDirectory() as root:
            ui = os.path.join(root, "ui")
            for rel, text in {**self.FILES, **sources}.items():
                os.makedirs(os.path.dirname(os.path.join(ui, rel)), exist_ok=True)
                with open(os.path.join(ui, rel), "w", encoding="utf-8") as f:
                    f.write(text)
            scenario = os.path.join(root, "scenario")
            os.makedirs(scenario)
            for rel, text in (extra or {}).items():
                with open(os.path.join(scenario, rel), "w", encoding="utf-8") as f:
                    f.write(text)
            run = subprocess.run([sys.executable, SCRIPT, "--ui-root", ui, "--sources", scenario],
                                 capture_output=True, text=True, timeout=60)
            return run.returncode, run.stdout

    # (what, sources under the module, sources elsewhere, passes, a line the report shows)
    CASES = [
        ("names of listed files pass", {
            "power/power_screens.cpp": 'showView(QStringLiteral("KeepAwakeDialog"), m);\n',
            "shared/Host.qml": 'Item { function f() { return ownView("ConfirmDialog") } }\n'},
         {}, True, "0 wrong"),
        ("a misspelt name fails with its file and line", {
            "power/power_screens.cpp": '\nshowView(QStringLiteral("KeepAwakeDailog"), m);\n'},
         {}, False, "power_screens.cpp:2: 'KeepAwakeDailog' names no QML file"),
        ("a file that no files.cmake lists, or only in a comment", {
            "power/PowerPage.qml": 'Item { TabPage { page: "Unlisted" }\n TabPage { page: "OldSheet" } }\n'},
         {}, False, "PowerPage.qml:2: 'OldSheet' names no QML file"),
        ("the further folders are read too", {
            "power/power_screens.cpp": 'showView(QStringLiteral("KeepAwakeDialog"), m);\n'},
         {"power_scenarios.cpp": 'showView(QStringLiteral("PowerSheet"), nullptr);\n'},
         False, "power_scenarios.cpp:1: 'PowerSheet' names no QML file"),
        ("a call it cannot follow fails", {
            "power/power_screens.cpp": 'showView(kName, m);\nshowView(QStringLiteral("PowerPage"), m);\n'},
         {}, False, "power_screens.cpp:1: showView's view 'kName'"),
        ("a tree where it reads no name fails", {}, {}, False, "no view names found"),
    ]

    def test_cases(self):
        for what, sources, extra, passes, shown in self.CASES:
            with self.subTest(what):
                code, out = self.run_check(sources, extra)
                self.assertEqual(code == 0, passes, out)
                self.assertIn(shown, out)

    def test_an_area_missing_from_the_list_has_no_files(self):
        code, out = self.run_check({"ui_areas.txt": "",
                                    "power/power_screens.cpp": 'showView(QStringLiteral("PowerPage"), m);\n'})
        self.assertEqual(code, 1, out)
        self.assertIn("'PowerPage' names no QML file", out)


if __name__ == "__main__":
    unittest.main()
