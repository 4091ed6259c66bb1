"""The generator's structural checks, each shown on a small catalogue that breaks one rule."""

import copy
import json
import os
import subprocess
import sys
import tempfile
import unittest

GENERATOR = os.environ.get("TAVRIMEX_I18N_GENERATOR") or os.path.join(
    os.path.dirname(__file__), "..", "..", "scripts", "i18n", "generate_catalogue.py")

EN = {
    "appName": "Tavrimex",
    "languageName": "English",
    "deviceTypeLabels": ["Android", "iOS", "Mac", "Windows", "Linux", "Unknown", "This Device"],
    "powerActions": {"deletedCount": "({count}) Deleted permanently", "sent": {"wake": "Wake signal sent to {device}"}},
    "duration": {"minutes": {"one": "{n} min", "other": "{n} min"}},
    "common": {"delete": "Delete"},
}
DE = {
    "appName": "Tavrimex",
    "languageName": "Deutsch",
    "deviceTypeLabels": ["Android", "iOS", "Mac", "Windows", "Linux", "Unbekannt", "Dieses Gerät"],
    "powerActions": {"deletedCount": "({count}) Endgültig gelöscht", "sent": {"wake": "Wecksignal an {device} gesendet"}},
    "duration": {"minutes": {"one": "{n} Min.", "other": "{n} Min."}},
    "common": {"delete": "Löschen"},
}
PL_MINUTES = {"one": "{n} min", "few": "{n} min", "many": "{n} min", "other": "{n} min"}


class GeneratorChecks(unittest.TestCase):
    def run_generator(self, files, aliases=None, complete=False, raw=None):
        with tempfile.TemporaryDirectory() as tmp:
            for tag, data in files.items():
                with open(os.path.join(tmp, tag + ".json"), "w", encoding="utf-8") as f:
                    json.dump(data, f, ensure_ascii=False)
            for tag, text in (raw or {}).items():
                with open(os.path.join(tmp, tag + ".json"), "w", encoding="utf-8") as f:
                    f.write(text)
            alias_path = os.path.join(tmp, "aliases.json")
            with open(alias_path, "w") as f:
                json.dump(aliases or {}, f)
            args = [sys.executable, GENERATOR, "--assets", tmp, "--aliases", alias_path, "--out", os.path.join(tmp, "out")]
            if complete:
                args.append("--require-complete")
            result = subprocess.run(args, capture_output=True, text=True, timeout=60)
            outputs = sorted(os.listdir(os.path.join(tmp, "out"))) if os.path.isdir(os.path.join(tmp, "out")) else []
            return result.returncode, result.stderr, outputs

    def assert_rejected(self, files, needle, **kw):
        code, err, outputs = self.run_generator(files, **kw)
        self.assertEqual(code, 1, err)
        self.assertIn(needle, err)
        self.assertEqual(outputs, [], "nothing is generated from a broken catalogue")

    def de_with(self, path, value):
        de = copy.deepcopy(DE)
        node = de
        parts = path.split(".")
        for p in parts[:-1]:
            node = node[p]
        if value is None:
            del node[parts[-1]]
        else:
            node[parts[-1]] = value
        return de

    def test_valid_catalogue_generates_sources_and_keyword_keys(self):
        code, err, outputs = self.run_generator({"en": EN, "de": DE})
        self.assertEqual(code, 0, err)
        self.assertIn("translations.h", outputs)
        self.assertIn("texts_zh_hant.cpp", outputs)
        self.assertIn("ar: 7 of 7 keys missing", err)  # languages without a file are reported, not fatal

    def test_placeholder_mismatches(self):
        self.assert_rejected({"en": EN, "de": self.de_with("powerActions.sent.wake", "Wecksignal gesendet")},
                             "de: powerActions.sent.wake: placeholders none, English has {device}")
        self.assert_rejected({"en": EN, "de": self.de_with("powerActions.sent.wake", "{device} {error}")},
                             "placeholders {device}, {error}")
        self.assert_rejected({"en": EN, "de": self.de_with("powerActions.sent.wake", "{device} {device}")},
                             "powerActions.sent.wake: placeholders")

    def test_empty_texts(self):
        self.assert_rejected({"en": EN, "de": self.de_with("common.delete", "  ")}, "de: common.delete: empty text")
        labels = list(DE["deviceTypeLabels"])
        labels[6] = ""
        self.assert_rejected({"en": EN, "de": self.de_with("deviceTypeLabels", labels)}, "deviceTypeLabels[6]: empty")

    def test_plural_forms_per_language(self):
        de = self.de_with("duration.minutes", {"other": "{n} Min."})
        self.assert_rejected({"en": EN, "de": de}, "de: duration.minutes: missing forms one")
        pl = copy.deepcopy(DE)
        pl["duration"]["minutes"] = {"one": "{n} min", "other": "{n} min"}
        self.assert_rejected({"en": EN, "pl": pl}, "pl: duration.minutes: missing forms few, many")
        pl["duration"]["minutes"] = PL_MINUTES
        code, err, _ = self.run_generator({"en": EN, "pl": pl})
        self.assertEqual(code, 0, err)
        de = self.de_with("duration.minutes", {"one": "{n} Min.", "other": "Min."})
        self.assert_rejected({"en": EN, "de": de}, "duration.minutes.other: a plural form is {n} followed by its unit")

    def test_extra_keys_kinds_and_fixed_values(self):
        de = copy.deepcopy(DE)
        de["common"]["surplus"] = "Zusatz"
        self.assert_rejected({"en": EN, "de": de}, "de: common.surplus: not an English key")
        self.assert_rejected({"en": EN, "de": self.de_with("common.delete", ["Löschen"])},
                             "common.delete: is a text in English but a list here")
        self.assert_rejected({"en": EN, "de": self.de_with("appName", "Tavrimix")}, "appName: must be \"Tavrimex\"")
        labels = list(DE["deviceTypeLabels"])
        labels[2] = "Macintosh"
        self.assert_rejected({"en": EN, "de": self.de_with("deviceTypeLabels", labels)}, "first five entries")

    def test_broken_json(self):
        self.assert_rejected({"en": EN}, "de: invalid JSON", raw={"de": "{\"appName\": "})
        self.assert_rejected({"en": EN}, "duplicate key \"appName\"",
                             raw={"de": "{\"appName\": \"Tavrimex\", \"appName\": \"Tavrimex\"}"})

    def test_missing_keys_fail_only_when_complete_is_required(self):
        de = self.de_with("common.delete", None)
        code, err, _ = self.run_generator({"en": EN, "de": de})
        self.assertEqual(code, 0, err)
        self.assertIn("de: 1 of 7 keys missing", err)
        self.assert_rejected({"en": EN, "de": de}, "de: 1 of 7 keys missing: common.delete", complete=True)

    def test_aliases(self):
        code, err, _ = self.run_generator({"en": EN, "de": DE}, aliases={"devicesTab.remove": "common.delete"})
        self.assertEqual(code, 0, err)
        self.assert_rejected({"en": EN}, "target common.nothing is not an English key",
                             aliases={"devicesTab.remove": "common.nothing"})
        self.assert_rejected({"en": EN}, "the alias also has a text of its own",
                             aliases={"powerActions.deletedCount": "common.delete"})
        de = copy.deepcopy(DE)
        de["devicesTab"] = {"remove": "Entfernen"}
        self.assert_rejected({"en": EN, "de": de}, "de: devicesTab.remove: an alias",
                             aliases={"devicesTab.remove": "common.delete"})

    def test_key_index_lists_keys_and_aliases_sorted_with_kinds_and_placeholders(self):
        en = copy.deepcopy(EN)
        en["powerActions"]["both"] = "{device} to {device} ({count})"
        with tempfile.TemporaryDirectory() as tmp:
            with open(os.path.join(tmp, "en.json"), "w", encoding="utf-8") as f:
                json.dump(en, f)
            aliases = os.path.join(tmp, "aliases.json")
            with open(aliases, "w") as f:
                json.dump({"devicesTab.remove": "common.delete"}, f)
            out = os.path.join(tmp, "out")
            result = subprocess.run([sys.executable, GENERATOR, "--assets", tmp, "--aliases", aliases, "--out", out],
                                    capture_output=True, text=True, timeout=60)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(os.path.join(out, "key_index_data.cpp"), encoding="utf-8") as f:
                source = f.read()
        rows = [line.strip() for line in source.splitlines() if line.strip().startswith('{"')]
        paths = [row.split('"')[1] for row in rows]
        self.assertEqual(paths, sorted(paths))
        self.assertEqual(len(paths), 9)  # eight keys and one alias
        by_path = dict(zip(paths, rows))
        self.assertIn('"devicesTab.remove", "common.delete",', by_path["devicesTab.remove"])
        self.assertIn("TextKind::plural, 6,", by_path["duration.minutes"])
        self.assertIn("TextKind::list, 7, {}", by_path["deviceTypeLabels"])
        # A placeholder used twice is one name; the names are sorted.
        both = by_path["powerActions.both"].split(", ")[-1].rstrip("},")
        self.assertIn('constexpr std::string_view %s[] = {"count", "device"};' % both, source)


if __name__ == "__main__":
    unittest.main()
