#!/usr/bin/env python3
"""Generates the typed C++ message catalogue from the shipped language files.

Input: one JSON file per language (assets/i18n/<tag>.json), nested by group, and a map
of alias key paths to canonical key paths. Output: a header with the group classes, the
root `Translations` and the 21 language classes, one source with the accessors, and one
source per language holding that language's text table (UTF-16 literals indexed by
entry number), so that reading a constant text never builds a new string, and the key
index: every key path (aliases included) with its table entry, kind and placeholder
names, sorted by path, for lookups by path (Translations::text, the QML translator).

The run fails (exit status 1, one line per problem on stderr) on structural errors in
any language: invalid JSON, a duplicate key, a key or group that English does not have,
a value of another kind than in English, an extra or missing placeholder, a wrong set of
plural forms, an empty text, a wrong device-type list, a broken alias. A key that English
has and another language lacks fails the run only with --require-complete; without it the
English text stands in and the run prints how many keys each language lacks.
"""

import argparse
import collections
import json
import os
import re
import sys

LANGUAGES = [
    # (tag, AppLocale value, class suffix)
    ("en", "en", ""), ("ar", "ar", "Ar"), ("cs", "cs", "Cs"), ("de", "de", "De"),
    ("el", "el", "El"), ("es", "es", "Es"), ("fi", "fi", "Fi"), ("fr", "fr", "Fr"),
    ("id", "id", "Id"), ("it", "it", "It"), ("ja", "ja", "Ja"), ("ko", "ko", "Ko"),
    ("nl", "nl", "Nl"), ("pl", "pl", "Pl"), ("pt", "pt", "Pt"), ("ro", "ro", "Ro"),
    ("ru", "ru", "Ru"), ("sv", "sv", "Sv"), ("tr", "tr", "Tr"), ("uk", "uk", "Uk"),
    ("zh-Hans", "zhHans", "ZhHans"), ("zh-Hant", "zhHant", "ZhHant"),
]

CATEGORIES = ["zero", "one", "two", "few", "many", "other"]

# Languages written without spaces between words: the screens read their tables with the
# places where a line may not break joined (app/i18n/cjk_line_breaks.h).
PHRASE_BROKEN = {"ja", "zh-Hans", "zh-Hant"}

# The plural forms each language hands to its rule: these are the categories of the
# language that a count of minutes or hours can reach and that carry their own text.
PLURAL_FORMS = collections.defaultdict(lambda: {"one", "other"})
PLURAL_FORMS.update({
    "ar": set(CATEGORIES),
    "cs": {"one", "few", "many", "other"},
    "pl": {"one", "few", "many", "other"},
    "uk": {"one", "few", "many", "other"},
    "ro": {"one", "few", "other"},
})

# Placeholders that take a number (written in decimal digits); every other one is text.
INT_PARAMETERS = {"count", "code", "port"}

# Fixed values that stay the same in every language.
FIXED_ROOT_TEXTS = {"appName": "Tavrimex"}
DEVICE_TYPE_LIST_KEY = "deviceTypeLabels"
DEVICE_TYPE_COUNT = 7
FIXED_DEVICE_TYPE_NAMES = ["Android", "iOS", "Mac", "Windows", "Linux"]

PLACEHOLDER = re.compile(r"\{([A-Za-z_][A-Za-z0-9_]*)\}")
IDENTIFIER = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")

CPP_KEYWORDS = set("""
alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
char32_t class compl concept const consteval constexpr constinit const_cast continue co_await
co_return co_yield decltype default delete do double dynamic_cast else enum explicit export
extern false float for friend goto if inline int long mutable namespace new noexcept not
not_eq nullptr operator or or_eq private protected public register reinterpret_cast requires
return short signed sizeof static static_assert static_cast struct switch template this
thread_local throw true try typedef typeid typename union unsigned using virtual void
volatile wchar_t while xor xor_eq signals slots emit foreach forever
""".split())
# Members that every group or the root already has.
RESERVED_MEMBERS = {"meta", "root", "texts", "text"}


class CatalogueError(Exception):
    pass


def member_name(name):
    """C++ accessor name of a key or group: the key name, with a trailing underscore
    where the name is a keyword."""
    if name in CPP_KEYWORDS or name in RESERVED_MEMBERS:
        return name + "_"
    return name


def pascal(path):
    return "".join(part[:1].upper() + part[1:] for part in path.split("."))


def reject_duplicates(pairs):
    seen = collections.OrderedDict()
    for key, value in pairs:
        if key in seen:
            raise CatalogueError("duplicate key \"%s\"" % key)
        seen[key] = value
    return seen


def is_plural_object(value):
    return isinstance(value, dict) and len(value) > 0 and all(k in CATEGORIES for k in value)


def flatten(node, prefix, out, problems, tag):
    """Flattens one language file into {path: value}; groups are dict nodes."""
    for key, value in node.items():
        path = prefix + key if not prefix else prefix + "." + key
        if not IDENTIFIER.match(key):
            problems.append("%s: %s: key name is not an identifier" % (tag, path))
            continue
        if isinstance(value, dict) and not is_plural_object(value):
            if not value and tag == "en":
                problems.append("%s: %s: empty group" % (tag, path))
            flatten(value, path, out, problems, tag)
        else:
            out[path] = value


def kind_of(value):
    if isinstance(value, str):
        return "text"
    if isinstance(value, list):
        return "list"
    if is_plural_object(value):
        return "plural"
    return "invalid"


def placeholders(text):
    return sorted(PLACEHOLDER.findall(text))


def check_text(tag, path, text, problems):
    if not isinstance(text, str):
        problems.append("%s: %s: value is not a text" % (tag, path))
        return False
    if not text.strip():
        problems.append("%s: %s: empty text" % (tag, path))
        return False
    return True


class Key:
    def __init__(self, path, kind, english):
        self.path = path
        self.kind = kind
        self.english = english
        self.params = placeholders(english) if kind == "text" else []
        self.list_size = len(english) if kind == "list" else 0
        self.entry = 0  # first table entry

    @property
    def entry_count(self):
        if self.kind == "plural":
            return len(CATEGORIES)
        if self.kind == "list":
            return self.list_size
        return 1


def load_language(path, tag):
    with open(path, "rb") as f:
        raw = f.read()
    try:
        data = json.loads(raw.decode("utf-8"), object_pairs_hook=reject_duplicates)
    except UnicodeDecodeError as e:
        raise CatalogueError("%s: not UTF-8: %s" % (tag, e))
    except CatalogueError as e:
        raise CatalogueError("%s: %s" % (tag, e))
    except ValueError as e:
        raise CatalogueError("%s: invalid JSON: %s" % (tag, e))
    if not isinstance(data, dict):
        raise CatalogueError("%s: the file must hold one JSON object" % tag)
    return data


def validate_english(flat, problems):
    keys = collections.OrderedDict()
    for path, value in flat.items():
        kind = kind_of(value)
        if kind == "invalid":
            problems.append("en: %s: value is neither a text, a list nor plural forms" % path)
            continue
        key = Key(path, kind, value)
        keys[path] = key
        check_value(key, "en", value, problems)
    for required in ("appName", "languageName", DEVICE_TYPE_LIST_KEY):
        if required not in keys:
            problems.append("en: root key %s is missing" % required)
    return keys


def check_value(key, tag, value, problems):
    """Checks one language's value of a key against the English key."""
    if kind_of(value) != key.kind:
        problems.append("%s: %s: is a %s in English but a %s here" % (tag, key.path, key.kind, kind_of(value)))
        return
    if key.kind == "text":
        if check_text(tag, key.path, value, problems):
            found = placeholders(value)
            if found != key.params:
                problems.append("%s: %s: placeholders %s, English has %s" % (
                    tag, key.path, fmt_params(found), fmt_params(key.params)))
        if key.path in FIXED_ROOT_TEXTS and value != FIXED_ROOT_TEXTS[key.path]:
            problems.append("%s: %s: must be \"%s\"" % (tag, key.path, FIXED_ROOT_TEXTS[key.path]))
    elif key.kind == "list":
        if len(value) != key.list_size:
            problems.append("%s: %s: %d entries, English has %d" % (tag, key.path, len(value), key.list_size))
        for i, item in enumerate(value):
            if check_text(tag, "%s[%d]" % (key.path, i), item, problems) and PLACEHOLDER.search(item):
                problems.append("%s: %s[%d]: a list entry takes no placeholder" % (tag, key.path, i))
        if key.path == DEVICE_TYPE_LIST_KEY:
            if len(value) != DEVICE_TYPE_COUNT:
                problems.append("%s: %s: must have %d entries" % (tag, key.path, DEVICE_TYPE_COUNT))
            elif value[:5] != FIXED_DEVICE_TYPE_NAMES:
                problems.append("%s: %s: the first five entries must be %s" % (
                    tag, key.path, ", ".join(FIXED_DEVICE_TYPE_NAMES)))
    elif key.kind == "plural":
        wanted = PLURAL_FORMS[tag]
        given = set(value)
        if given != wanted:
            missing = sorted(wanted - given, key=CATEGORIES.index)
            extra = sorted(given - wanted, key=CATEGORIES.index)
            parts = []
            if missing:
                parts.append("missing forms " + ", ".join(missing))
            if extra:
                parts.append("forms not used by this language " + ", ".join(extra))
            problems.append("%s: %s: %s" % (tag, key.path, "; ".join(parts)))
        for category, form in value.items():
            where = "%s.%s" % (key.path, category)
            if check_text(tag, where, form, problems):
                if placeholders(form) != ["n"] or not form.startswith("{n}"):
                    problems.append("%s: %s: a plural form is {n} followed by its unit" % (tag, where))


def fmt_params(params):
    return "{" + "}, {".join(params) + "}" if params else "none"


def load_aliases(path, keys, problems):
    aliases = collections.OrderedDict()
    if not path or not os.path.exists(path):
        return aliases
    try:
        with open(path, "rb") as f:
            data = json.loads(f.read().decode("utf-8"), object_pairs_hook=reject_duplicates)
    except (ValueError, UnicodeDecodeError, CatalogueError) as e:
        problems.append("key_aliases.json: %s" % e)
        return aliases
    if not isinstance(data, dict):
        problems.append("key_aliases.json: must hold one JSON object")
        return aliases
    for alias, target in data.items():
        if not isinstance(target, str):
            problems.append("key_aliases.json: %s: target is not a key path" % alias)
        elif not all(IDENTIFIER.match(p) for p in alias.split(".")):
            problems.append("key_aliases.json: %s: not a key path" % alias)
        elif alias in keys:
            problems.append("key_aliases.json: %s: the alias also has a text of its own in en.json" % alias)
        elif target not in keys:
            problems.append("key_aliases.json: %s: target %s is not an English key" % (alias, target))
        elif "." not in alias:
            problems.append("key_aliases.json: %s: an alias must lie in a group" % alias)
        else:
            aliases[alias] = target
    return aliases


class Group:
    def __init__(self, path):
        self.path = path
        self.name = path.split(".")[-1] if path else ""
        self.class_name = pascal(path) + "Texts" if path else "Translations"
        self.keys = []      # (member name, Key, is alias)
        self.children = collections.OrderedDict()

    @property
    def needs_root(self):
        return bool(self.children) or any(k.kind == "plural" for _, k, _ in self.keys)


def build_tree(keys, aliases, problems):
    root = Group("")

    def group_for(path):
        node = root
        if not path:
            return node
        parts = path.split(".")
        for i in range(len(parts)):
            name = parts[i]
            if name not in node.children:
                node.children[name] = Group(".".join(parts[: i + 1]))
            node = node.children[name]
        return node

    all_paths = list(keys.items()) + [(a, keys[t]) for a, t in aliases.items()]
    for path, key in all_paths:
        parent, _, name = path.rpartition(".")
        group_for(parent).keys.append((member_name(name), key, path in aliases))
    # A name used for both a key and a nested group of the same parent cannot be read.
    stack = [root]
    while stack:
        g = stack.pop()
        names = [m for m, _, _ in g.keys] + [member_name(c) for c in g.children]
        for dup in sorted({n for n in names if names.count(n) > 1}):
            problems.append("en: %s: \"%s\" names both a key and a group" % (g.path or "root", dup))
        stack.extend(g.children.values())
    return root


def all_groups(root):
    out = []

    def walk(g):
        for c in g.children.values():
            out.append(c)
            walk(c)

    walk(root)
    return out


def cpp_u16(text):
    """UTF-16 literal in ASCII source plus its length in UTF-16 code units."""
    parts = []
    units = 0
    for ch in text:
        cp = ord(ch)
        units += 2 if cp > 0xFFFF else 1
        if ch == "\\":
            parts.append("\\\\")
        elif ch == '"':
            parts.append('\\"')
        elif ch == "\n":
            parts.append("\\n")
        elif ch == "\t":
            parts.append("\\t")
        elif 0x20 <= cp < 0x7F:
            parts.append(ch)
        elif cp <= 0xFFFF:
            parts.append("\\u%04X" % cp)
        else:
            parts.append("\\U%08X" % cp)
    return 'u"%s"' % "".join(parts), units


def table_entries(keys, values):
    """Entries of one language in entry order: text or None (absent plural form)."""
    out = []
    for key in keys.values():
        value = values.get(key.path)
        if key.kind == "text":
            out.append(value)
        elif key.kind == "list":
            out.extend(value)
        else:
            out.extend(value.get(c) for c in CATEGORIES)
    return out


def param_decl(name):
    return ("int %s" if name in INT_PARAMETERS else "const QString& %s") % member_name(name)


def param_arg(name):
    n = member_name(name)
    return "QString::number(%s)" % n if name in INT_PARAMETERS else n


HEADER_NOTE = "// Generated by scripts/i18n/generate_catalogue.py from assets/i18n/*.json; do not edit.\n"


def write_if_changed(path, content):
    if os.path.exists(path):
        with open(path, "r", encoding="utf-8") as f:
            if f.read() == content:
                return
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(content)


def emit_header(root, keys):
    groups = all_groups(root)
    lines = [HEADER_NOTE, "#pragma once\n",
             '#include "i18n/locale_meta.h"', '#include "i18n/text_table.h"', "",
             "#include <QString>", "#include <QStringList>", "#include <QVariantMap>", "",
             "#include <memory>", "", "namespace tavrimex {", "", "class Translations;", ""]
    for g in groups:
        lines.append("class %s;" % g.class_name)
    lines.append("")

    def key_decls(g, indent="    "):
        out = []
        for member, key, _ in g.keys:
            if key.kind == "text" and key.params:
                out.append("%sQString %s(%s) const;" % (indent, member, ", ".join(param_decl(p) for p in key.params)))
            elif key.kind == "text":
                out.append("%sQString %s() const;" % (indent, member))
            elif key.kind == "plural":
                out.append("%sQString %s(int n) const;" % (indent, member))
            else:
                out.append("%sQStringList %s() const;" % (indent, member))
        return out

    def child_decls(g):
        out = []
        for name, c in g.children.items():
            out.append("    const %s& %s() const;" % (c.class_name, member_name(name)))
        return out

    def child_slots(g):
        return ["    mutable std::unique_ptr<%s> m_%s;" % (c.class_name, name) for name, c in g.children.items()]

    # Leaves first so that every unique_ptr member sees a complete type in the inline
    # destructor of its owner.
    for g in reversed(groups):
        lines.append("// Texts of the group %s." % g.path)
        lines.append("class %s {" % g.class_name)
        lines.append("public:")
        lines.append("    explicit %s(const Translations& root);" % g.class_name)
        lines.append("    ~%s();" % g.class_name)
        lines.append("    %s(const %s&) = delete;" % (g.class_name, g.class_name))
        lines.append("    %s& operator=(const %s&) = delete;" % (g.class_name, g.class_name))
        lines.extend(child_decls(g))
        lines.extend(key_decls(g))
        lines.append("")
        lines.append("private:")
        lines.append("    const TextEntry* m_texts;")
        if g.needs_root:
            lines.append("    const Translations& m_root;")
        lines.extend(child_slots(g))
        lines.append("};")
        lines.append("")

    lines.append("""// The English translation object and base of every language class. Groups are created
// on their first read and kept for the life of the object; texts never change.
class Translations {
public:
    explicit Translations(PluralRule cardinalResolver = {}, QVariantMap overrides = {});
    virtual ~Translations();
    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;

    // The record of this object's own language (a language class returns its own).
    virtual const LocaleMeta& meta() const;
    // The object itself; set on first read.
    const Translations& root() const;
    // The text table of this object's language (entry numbers are generated). A language
    // whose shown texts are worked out from its table gets them on this first read, not when
    // the object is built: every language's object is built at start.
    const TextEntry* texts() const { return m_shownTexts ? m_shownTexts() : m_texts; }
    // This language's text of a key path ("powerTab.title", "duration.minutes",
    // "deviceTypeLabels.6") with its {name} placeholders filled from args (a plural takes
    // its count as "n"). Values are inserted after translation and never read again for
    // placeholders. An unknown path gives the path itself and a warning; a placeholder
    // without its argument stays as "{name}" and warns. Defined in key_lookup.cpp.
    QString text(QStringView path, const QVariantMap& args = {}) const;
""")
    lines.extend(child_decls(root))
    lines.extend(key_decls(root))
    lines.append("""
protected:
    Translations(const TextEntry* texts, PluralRule cardinalResolver);
    Translations(const TextEntry* (*shownTexts)(), PluralRule cardinalResolver);

private:
    const TextEntry* m_texts;
    const TextEntry* (*m_shownTexts)() = nullptr;
    LocaleMeta m_meta;
    mutable const Translations* m_root = nullptr;""")
    lines.extend(child_slots(root))
    lines.append("};\n")

    for tag, value, suffix in LANGUAGES[1:]:
        lines.append("""// %s texts; built only through buildTranslations / loadTranslations.
class Translations%s final : public Translations {
public:
    explicit Translations%s(PluralRule cardinalResolver = {}, QVariantMap overrides = {});
    const LocaleMeta& meta() const override;

private:
    LocaleMeta m_ownMeta;
};
""" % (tag, suffix, suffix))
    lines.append("} // namespace tavrimex")
    return "\n".join(lines) + "\n"


def emit_accessors(g, lines, owner_is_root):
    cls = g.class_name
    root_expr = "*this" if owner_is_root else "m_root"
    # A group copies its table when it is made; the root reads it through texts(), which works
    # out a language's shown table on its first read.
    table = "texts()" if owner_is_root else "m_texts"
    for name, c in g.children.items():
        lines.append("const %s& %s::%s() const {" % (c.class_name, cls, member_name(name)))
        lines.append("    if (!m_%s) {" % name)
        lines.append("        m_%s = std::make_unique<%s>(%s);" % (name, c.class_name, "root()" if owner_is_root else root_expr))
        lines.append("    }")
        lines.append("    return *m_%s;" % name)
        lines.append("}")
    for member, key, _ in g.keys:
        e = key.entry
        if key.kind == "text" and key.params:
            args = ", ".join("{u\"%s\", %s}" % (p, param_arg(p)) for p in key.params)
            lines.append("QString %s::%s(%s) const { return i18n_detail::formatText(%s[%d], {%s}); }" % (
                cls, member, ", ".join(param_decl(p) for p in key.params), table, e, args))
        elif key.kind == "text":
            lines.append("QString %s::%s() const { return i18n_detail::constantText(%s[%d]); }" % (cls, member, table, e))
        elif key.kind == "plural":
            meta = "meta()" if owner_is_root else "m_root.meta()"
            lines.append("QString %s::%s(int n) const { return i18n_detail::pluralText(%s, %s + %d, n); }" % (
                cls, member, meta, table, e))
        else:
            lines.append("QStringList %s::%s() const { return i18n_detail::textList(%s + %d, %d); }" % (
                cls, member, table, e, key.list_size))


def emit_source(root, keys):
    lines = [HEADER_NOTE, '#include "translations.h"', '#include "i18n/cjk_line_breaks.h"', '#include "text_tables.h"',
             "", "namespace tavrimex {", ""]
    for g in all_groups(root):
        init = ["m_texts(root.texts())"]
        if g.needs_root:
            init.append("m_root(root)")
        lines.append("%s::%s(const Translations& root) : %s {}" % (g.class_name, g.class_name, ", ".join(init)))
        lines.append("%s::~%s() = default;" % (g.class_name, g.class_name))
        emit_accessors(g, lines, False)
        lines.append("")
    lines.append("""Translations::Translations(PluralRule cardinalResolver, QVariantMap overrides)
    : m_texts(i18n_detail::kTextsEn), m_meta{AppLocale::en, std::move(overrides), std::move(cardinalResolver)} {}

Translations::Translations(const TextEntry* texts, PluralRule cardinalResolver)
    : m_texts(texts), m_meta{AppLocale::en, {}, std::move(cardinalResolver)} {}

Translations::Translations(const TextEntry* (*shownTexts)(), PluralRule cardinalResolver)
    : m_texts(nullptr), m_shownTexts(shownTexts), m_meta{AppLocale::en, {}, std::move(cardinalResolver)} {}

Translations::~Translations() = default;

const LocaleMeta& Translations::meta() const { return m_meta; }

const Translations& Translations::root() const {
    if (!m_root) {
        m_root = this;
    }
    return *m_root;
}
""")
    emit_accessors(root, lines, True)
    lines.append("")
    lines.extend(emit_language_classes())
    lines.append("} // namespace tavrimex")
    return "\n".join(lines) + "\n"


def emit_language(tag, entries, entry_count, suffix):
    # Only the plain entry type: these files hold data and must compile in a blink.
    lines = [HEADER_NOTE, '#include "i18n/text_entry.h"', "", "namespace tavrimex::i18n_detail {", "",
             "// Texts of %s, by entry number." % tag,
             "extern const TextEntry kTexts%s[%d];" % (suffix or "En", max(entry_count, 1)),
             "const TextEntry kTexts%s[%d] = {" % (suffix or "En", max(entry_count, 1))]
    for text in entries:
        if text is None:
            lines.append("    {nullptr, 0},")
        else:
            literal, size = cpp_u16(text)
            lines.append("    {%s, %d}," % (literal, size))
    if not entries:
        lines.append("    {nullptr, 0},")
    lines.append("};")
    lines.append("")
    lines.append("} // namespace tavrimex::i18n_detail")
    return "\n".join(lines) + "\n"


def emit_language_classes():
    lines = []
    for tag, value, suffix in LANGUAGES[1:]:
        table = "i18n_detail::kTexts%s" % suffix
        if tag in PHRASE_BROKEN:
            # Worked out on the first read of a text (shownTexts builds them once per language).
            lines.append("""namespace {

const TextEntry* shownTexts%s() {
    return i18n_detail::shownTexts(AppLocale::%s, %s, i18n_detail::kEntryCount);
}

} // namespace
""" % (suffix, value, table))
            table = "&shownTexts%s" % suffix
        lines.append("""Translations%s::Translations%s(PluralRule cardinalResolver, QVariantMap overrides)
    : Translations(%s, cardinalResolver),
      m_ownMeta{AppLocale::%s, std::move(overrides), std::move(cardinalResolver)} {}

const LocaleMeta& Translations%s::meta() const { return m_ownMeta; }
""" % (suffix, suffix, table, value, suffix))
    return lines


def emit_table_decls(entry_count):
    lines = [HEADER_NOTE, "#pragma once", "", '#include "i18n/text_entry.h"', "", "namespace tavrimex::i18n_detail {", "",
             "inline constexpr int kEntryCount = %d;" % entry_count, ""]
    for _, _, suffix in LANGUAGES:
        lines.append("extern const TextEntry kTexts%s[%d];" % (suffix or "En", max(entry_count, 1)))
    lines.append("")
    lines.append("} // namespace tavrimex::i18n_detail")
    return "\n".join(lines) + "\n"


def index_placeholders(key):
    if key.kind == "plural":
        return ["n"]
    return sorted(set(key.params))


def emit_key_index(keys, aliases):
    rows = [(path, key) for path, key in keys.items()] + [(alias, keys[target]) for alias, target in aliases.items()]
    rows.sort(key=lambda row: row[0].encode("ascii"))
    kinds = {"text": "plain", "plural": "plural", "list": "list"}
    param_sets = collections.OrderedDict()
    for _, key in rows:
        params = tuple(index_placeholders(key))
        if params and params not in param_sets:
            param_sets[params] = "kParams%d" % len(param_sets)
    lines = [HEADER_NOTE, '#include "i18n/key_index.h"', "", "namespace tavrimex::i18n_detail {", "",
             "namespace {", ""]
    for params, name in param_sets.items():
        lines.append("constexpr std::string_view %s[] = {%s};" % (name, ", ".join('"%s"' % p for p in params)))
    lines.extend(["", "} // namespace", "",
                  "// Every key path, sorted by path (byte order) for a binary search.",
                  "const KeyIndexEntry kKeyIndex[] = {"])
    for path, key in rows:
        params = tuple(index_placeholders(key))
        lines.append('    {"%s", "%s", %d, TextKind::%s, %d, %s},' % (
            path, key.path, key.entry, kinds[key.kind], key.entry_count, param_sets[params] if params else "{}"))
    lines.extend(["};", "const std::size_t kKeyIndexSize = %d;" % len(rows), "",
                  "} // namespace tavrimex::i18n_detail"])
    return "\n".join(lines) + "\n"


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--assets", required=True, help="folder of the <tag>.json language files")
    parser.add_argument("--aliases", help="key_aliases.json (alias path -> canonical path)")
    parser.add_argument("--out", help="folder for the generated sources")
    parser.add_argument("--require-complete", action="store_true",
                        help="fail when a language lacks a key that English has")
    parser.add_argument("--report-missing", action="store_true",
                        help="list every missing key of every language")
    args = parser.parse_args(argv)

    problems = []
    files = {}
    for tag, _, _ in LANGUAGES:
        path = os.path.join(args.assets, tag + ".json")
        if not os.path.exists(path):
            if tag == "en":
                problems.append("en: %s is missing" % path)
            else:
                files[tag] = None
            continue
        try:
            files[tag] = load_language(path, tag)
        except CatalogueError as e:
            problems.append(str(e))
            files[tag] = None
    if "en" not in files or files.get("en") is None:
        report(problems)
        return 1

    en_flat = collections.OrderedDict()
    flatten(files["en"], "", en_flat, problems, "en")
    keys = validate_english(en_flat, problems)
    aliases = load_aliases(args.aliases, keys, problems)

    missing = collections.OrderedDict()
    values = {"en": en_flat}
    for tag, _, _ in LANGUAGES[1:]:
        data = files.get(tag)
        flat = collections.OrderedDict()
        if data is not None:
            flatten(data, "", flat, problems, tag)
        for path, value in flat.items():
            if path not in keys:
                what = "an alias; write the text once under " + aliases[path] if path in aliases else "not an English key"
                problems.append("%s: %s: %s" % (tag, path, what))
            else:
                check_value(keys[path], tag, value, problems)
        missing[tag] = [p for p in keys if p not in flat]
        values[tag] = flat

    incomplete = {t: m for t, m in missing.items() if m}
    if incomplete:
        for tag, paths in incomplete.items():
            line = "%s: %d of %d keys missing" % (tag, len(paths), len(keys))
            if args.require_complete:
                problems.append(line + (": " + ", ".join(paths) if args.report_missing or len(paths) <= 10 else ""))
            else:
                print("i18n: warning: " + line + " (English stands in; not for release)", file=sys.stderr)
                if args.report_missing:
                    for p in paths:
                        print("    " + p, file=sys.stderr)

    if incomplete and args.require_complete:
        problems.append("every language needs every key; while translations are incomplete, configure with "
                        "-DTAVRIMEX_I18N_REQUIRE_COMPLETE=OFF (never for a release)")
    root = build_tree(keys, aliases, problems)
    if problems:
        report(problems)
        return 1

    entry = 0
    for key in keys.values():
        key.entry = entry
        entry += key.entry_count

    if args.out:
        os.makedirs(args.out, exist_ok=True)
        write_if_changed(os.path.join(args.out, "text_tables.h"), emit_table_decls(entry))
        write_if_changed(os.path.join(args.out, "translations.h"), emit_header(root, keys))
        write_if_changed(os.path.join(args.out, "translations.cpp"), emit_source(root, keys))
        write_if_changed(os.path.join(args.out, "key_index_data.cpp"), emit_key_index(keys, aliases))
        for tag, value, suffix in LANGUAGES:
            filled = dict(en_flat)
            filled.update(values[tag])
            write_if_changed(os.path.join(args.out, "texts_%s.cpp" % tag.replace("-", "_").lower()),
                             emit_language(tag, table_entries(keys, filled), entry, suffix))
    print("i18n: %d keys (%d aliases), %d table entries per language" % (len(keys), len(aliases), entry))
    return 0


def report(problems):
    for p in problems:
        print("i18n: error: " + p, file=sys.stderr)
    print("i18n: %d error(s) in the language files" % len(problems), file=sys.stderr)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
