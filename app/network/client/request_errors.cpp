/*
 * Turns a caught error into either a readable detail or a single code word. Both paths look for a
 * PeerRequestFailure first, because only that type can carry the peer's answer; other errors give
 * their own text or the general word. The exception_ptr overloads rethrow the pointer to reach the
 * exception and hand it to the reference overloads.
 */
#include "network/client/request_errors.h"

#include "core/logging.h"
#include "network/client/peer_request_failure.h"

#include <optional>

namespace tavrimex {

namespace {

// Strings are taken without their JSON quotes; other values are shown as serialised JSON, so the
// number 42 becomes "42".
QString jsonText(const Json& value) {
    if (value.is_string()) {
        return json::toQString(value.get<std::string>());
    }
    return QString::fromUtf8(json::dump(value));
}

// A member of another type counts as absent, so callers need no type check of their own.
std::optional<QString> textMember(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) {
        return std::nullopt;
    }
    return json::toQString(it->get<std::string>());
}

// Status 403 with the body {"message":"No permission","code":"x"} gives "[403/x] No permission". A
// missing or null message shows the whole body instead.
QString formatAnswer(const PeerAnswer& answer) {
    QString detail;
    std::optional<QString> code;
    if (answer.isJsonObject()) {
        const Json& body = *answer.json;
        auto message = body.find("message");
        detail = (message != body.end() && !message->is_null()) ? jsonText(*message) : answer.bodyText();
        code = textMember(body, "code");
    } else {
        detail = answer.bodyText();
    }
    // Cut before the prefix is added, so a long body cannot push the status out of the text.
    detail = shortened(detail, kMaxErrorDetailCharacters);
    const QString status = QString::number(answer.status);
    if (code) {
        return QLatin1Char('[') + status + QLatin1Char('/') + *code + QStringLiteral("] ") + detail;
    }
    return QLatin1Char('[') + status + QStringLiteral("] ") + detail;
}

// Matching is case-sensitive and the first hit wins: the exact table, then a prefix, a contained
// phrase and a suffix. "Too many attempts failed" is therefore "rate-limit", not "server-error".
std::optional<QString> wordForMessage(const QString& message) {
    struct Entry {
        const char* message;
        const char* word;
    };
    static constexpr Entry kExact[] = {
        {"Request body malformed", "malformed"},
        {"Power action mismatch", "action-mismatch"},
        {"Unpaired devices", "unpaired"},
        {"Invalid display state", "invalid-display-state"},
        {"Invalid keep-awake state", "invalid-state"},
        {"Invalid keep-awake duration", "invalid-duration"},
        {"Display toggle failed", "server-error"},
        {"Keep awake stop failed", "server-error"},
    };
    for (const Entry& entry : kExact) {
        if (message == QLatin1String(entry.message)) {
            return QString::fromLatin1(entry.word);
        }
    }
    if (message.startsWith(QLatin1String("No permission"))) {
        return QStringLiteral("no-permission");
    }
    if (message.startsWith(QLatin1String("Too many"))) {
        return QStringLiteral("rate-limit");
    }
    if (message.contains(QLatin1String("not supported"))) {
        return QStringLiteral("unsupported");
    }
    if (message.endsWith(QLatin1String("failed"))) {
        return QStringLiteral("server-error");
    }
    return std::nullopt;
}

QString wordForStatus(int status) {
    switch (status) {
    case 400:
        return QStringLiteral("bad-request");
    case 401:
        return QStringLiteral("unpaired");
    case 403:
        return QStringLiteral("no-permission");
    case 429:
        return QStringLiteral("rate-limit");
    case 500:
        return QStringLiteral("server-error");
    case 501:
        return QStringLiteral("unsupported");
    default:
        return QStringLiteral("request-failed");
    }
}

// The most specific source wins: the peer's code, then its message, then the status. A 400 with
// the message "Invalid keep-awake state" and no code gives "invalid-state", while the status alone
// would give "bad-request".
QString classifyFailure(const PeerRequestFailure& failure) {
    const std::optional<PeerAnswer>& answer = failure.answer();
    if (!answer) {
        return failure.kind() == PeerRequestFailureKind::otherFailure ? QStringLiteral("request-failed")
                                                                      : QStringLiteral("network-error");
    }
    std::optional<QString> message;
    std::optional<QString> code;
    if (answer->isJsonObject()) {
        message = textMember(*answer->json, "message");
        code = textMember(*answer->json, "code");
    } else if (!answer->json) {
        // A body that is not JSON is matched as the message itself. JSON other than an object
        // offers neither message nor code, so the status decides.
        message = answer->text;
    }
    // A code is returned as the peer sent it, so results are not limited to the words listed here;
    // an empty one is passed over.
    if (code && !code->isEmpty()) {
        return *code;
    }
    if (message) {
        if (auto word = wordForMessage(*message)) {
            return *word;
        }
    }
    return wordForStatus(answer->status);
}

} // namespace

QString formatRequestError(const std::exception& error) {
    if (const auto* failure = dynamic_cast<const PeerRequestFailure*>(&error)) {
        if (failure->answer()) {
            return formatAnswer(*failure->answer());
        }
    }
    return QString::fromUtf8(error.what());
}

QString formatRequestError(const std::exception_ptr& error) {
    try {
        // Rethrowing a null exception_ptr is undefined behaviour, so null skips to the fallback
        // text, as does an exception not derived from std::exception.
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const std::exception& e) {
        return formatRequestError(e);
    } catch (...) {
    }
    return QStringLiteral("Unknown error");
}

QString classifyRequestError(const std::exception& error) {
    if (const auto* failure = dynamic_cast<const PeerRequestFailure*>(&error)) {
        return classifyFailure(*failure);
    }
    return QStringLiteral("request-failed");
}

QString classifyRequestError(const std::exception_ptr& error) {
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const std::exception& e) {
        return classifyRequestError(e);
    } catch (...) {
    }
    return QStringLiteral("request-failed");
}

} // namespace tavrimex
