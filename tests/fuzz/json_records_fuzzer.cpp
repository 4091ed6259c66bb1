// The JSON records read from peers (RegisterDto, PairDto, PowerActionDto) and from the
// settings file (Device, FavoriteDevice, history entries, the stored identity). A reader
// either gives a record or throws MappingError; no other exception, no crash. What it gives
// must survive a save and a reload unchanged, or every save would alter the data.
#include "core/history/power_history_entry.h"
#include "core/identity/stored_security_context.h"
#include "core/records/device.h"
#include "core/records/json_mapping.h"
#include "fuzz_support.h"
#include "network/protocol/pair_dto.h"
#include "network/protocol/power_action_dto.h"
#include "network/protocol/register_dto.h"

using namespace tavrimex;

namespace {

template <typename Read> void checkReader(const Json& document, Read read) {
    try {
        const auto record = read(document);
        const Json saved = toJson(record);
        const QByteArray text = json::dump(saved);
        const auto reloaded = read(json::parse(text));
        if (json::dump(toJson(reloaded)) != text) {
            fuzz::fail("a record changed after a save and a reload");
        }
    } catch (const MappingError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Json document;
    try {
        document = json::parse(fuzz::bytesOf(data, size));
    } catch (const MappingError&) {
        return 0;
    }
    checkReader(document, deviceFromJson);
    checkReader(document, favoriteDeviceFromJson);
    checkReader(document, powerHistoryEntryFromJson);
    checkReader(document, storedSecurityContextFromJson);
    checkReader(document, registerDtoFromJson);
    checkReader(document, pairDtoFromJson);
    checkReader(document, powerActionDtoFromJson);
    return 0;
}
