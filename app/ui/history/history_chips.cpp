/*
 * Turns the power history into filter chips, resolves which chip is active and picks the entries
 * it shows. A chip is tied to its device by fingerprint, and an absent fingerprint stands for this
 * computer throughout. Chips are built first, then the remembered choice is matched against them,
 * and the resulting index is valid only for that same chip list. The remembered record is the
 * state shared between rebuilds, taps and the clear request, so each choice writes it whole.
 */
#include "ui/history/history_chips.h"

#include "translations.h"

namespace tavrimex {

namespace {

QString typeLabel(const Translations& texts, DeviceType type) {
    return texts.deviceTypeLabels().value(int(type));
}

// The first name that is set and not empty.
std::optional<QString> firstName(std::initializer_list<std::optional<QString>> names) {
    for (const auto& name : names) {
        if (name && !name->isEmpty()) {
            return name;
        }
    }
    return std::nullopt;
}

std::optional<QString> favoriteName(const FavoriteDevice* favorite) {
    if (!favorite) {
        return std::nullopt;
    }
    // Both names can be absent or empty; the result is then empty too, and the caller goes on to
    // the entry's own alias.
    return firstName({favorite->editedAlias, favorite->alias});
}

} // namespace

// A label of 32 characters is left alone, while one of 33 becomes 29 characters plus three dots,
// which is 32 again.
QString shortenHistoryLabel(const QString& label) {
    const QList<uint> chars = label.toUcs4();
    if (chars.size() <= kHistoryLabelMax) {
        return label;
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), kHistoryLabelKeep) +
           QStringLiteral("...");
}

// The pointer leads into the caller's list and is valid only while that list is alive and
// unchanged. With duplicate fingerprints the first favourite wins.
const FavoriteDevice* matchingFavorite(const PowerHistoryEntry& entry,
                                       const QList<FavoriteDevice>& favorites) {
    if (!entry.fingerprint) {
        return nullptr;
    }
    for (const FavoriteDevice& f : favorites) {
        if (f.fingerprint == *entry.fingerprint) {
            return &f;
        }
    }
    return nullptr;
}

QString historyDeviceLabel(const Translations& texts, const PowerHistoryEntry& entry,
                           const FavoriteDevice* favorite) {
    if (!entry.fingerprint) {
        return typeLabel(texts, DeviceType::thisDevice);
    }
    return firstName({favoriteName(favorite), entry.alias}).value_or(typeLabel(texts, DeviceType::unknown));
}

QList<HistoryDeviceFilter> buildHistoryChips(const Translations& texts,
                                             const QList<PowerHistoryEntry>& history,
                                             const QList<FavoriteDevice>& favorites) {
    QList<HistoryDeviceFilter> chips;
    bool ownEntries = false;
    for (const PowerHistoryEntry& e : history) {
        if (!e.fingerprint) {
            // Only noted here, so that the chip for this computer can be appended after the
            // favourites have been sorted to the front.
            ownEntries = true;
            continue;
        }
        const bool known = std::any_of(chips.cbegin(), chips.cend(),
                                       [&](const HistoryDeviceFilter& c) { return c.id == e.fingerprint; });
        // The first entry met for a device makes its chip. As the history is newest first, an
        // unpaired device is labelled with the alias from its newest entry.
        if (known) {
            continue;
        }
        const FavoriteDevice* favorite = matchingFavorite(e, favorites);
        HistoryDeviceFilter chip;
        chip.id = e.fingerprint;
        chip.label = historyDeviceLabel(texts, e, favorite);
        chip.deviceType = favorite ? favorite->deviceType : e.deviceType.value_or(DeviceType::unknown);
        chips.push_back(chip);
    }
    // Next free place at the front. For chips A, B, C and favourites C, A: C moves from 2 to 0,
    // giving C, A, B, then A already stands at 1 and stays. Favourites without a chip are passed
    // over.
    int p = 0;
    for (const FavoriteDevice& f : favorites) {
        for (int i = 0; i < chips.size(); ++i) {
            if (chips[i].id == f.fingerprint) {
                if (p < i) {
                    // take and insert rather than move(): GCC 12 reports a false
                    // maybe-uninitialized in the rotate behind QList::move.
                    HistoryDeviceFilter chip = chips.takeAt(i);
                    chips.insert(p, std::move(chip));
                }
                ++p;
                break;
            }
        }
    }
    if (ownEntries) {
        chips.push_back({std::nullopt, typeLabel(texts, DeviceType::thisDevice), DeviceType::windows});
    }
    return chips;
}

int chooseHistoryChip(const QList<HistoryDeviceFilter>& chips, RememberedHistoryFilter& remembered) {
    int choice = -1;
    // For example, a choice stored with one chip is dropped when two are present, and the page
    // falls back to all devices.
    const bool automaticChoiceOutgrown = remembered.chipCount == 1 && chips.size() >= 2;
    if (!automaticChoiceOutgrown) {
        choice = remembered.index;
        // The old index only tells that some chip was chosen. Its position may have shifted since,
        // so the chip is found again by device id; an absent id finds this computer's chip.
        if (choice >= 0) {
            choice = -1;
            for (int i = 0; i < chips.size(); ++i) {
                if (chips[i].id == remembered.deviceId) {
                    choice = i;
                    break;
                }
            }
        }
    }
    // A sole chip is selected even if nothing was remembered, and the count of 1 stored below is
    // what lets that selection give way later.
    if (chips.size() == 1 && choice == -1) {
        choice = 0;
    }
    if (choice >= 0 && choice < chips.size()) {
        // Written back even when the same device was found, because its index, label and the chip
        // count may have changed.
        remembered = {choice, int(chips.size()), chips[choice].id, chips[choice].label};
    } else {
        choice = -1;
        remembered = {};
    }
    return choice;
}

void rememberHistoryChoice(const QList<HistoryDeviceFilter>& chips, int index,
                           RememberedHistoryFilter& remembered) {
    if (index >= 0 && index < chips.size()) {
        remembered = {index, int(chips.size()), chips[index].id, chips[index].label};
    } else {
        // An out-of-range index counts as "All" and is stored as -1, the value the clear request
        // tests for.
        remembered = {-1, int(chips.size()), std::nullopt, std::nullopt};
    }
}

QList<qsizetype> visibleHistoryEntries(const QList<PowerHistoryEntry>& history,
                                       const QList<HistoryDeviceFilter>& chips, int index) {
    // Also guards the chip access in the loop, which is evaluated only when the index is in range.
    const bool all = index < 0 || index >= chips.size();
    QList<qsizetype> visible;
    visible.reserve(all ? history.size() : 0);
    for (qsizetype i = 0; i < history.size(); ++i) {
        // Two absent values compare equal, so this computer's chip selects exactly the entries
        // without a fingerprint.
        if (all || history[i].fingerprint == chips[index].id) {
            visible.push_back(i);
        }
    }
    return visible;
}

ClearHistoryRequest clearHistoryRequestFor(const RememberedHistoryFilter& remembered) {
    // The separate flag is needed because the device id is absent both for "All" and for this
    // computer's chip; only the index tells them apart.
    return {remembered.index == -1, remembered.deviceId, remembered.label};
}

} // namespace tavrimex
