/*
 * Turns a stored identity into JSON and back, and into text for logs. The JSON carries all three
 * parts, the private key included, while the text shows the certificate hash alone.
 */
#include "core/identity/stored_security_context.h"

namespace tavrimex {

QString toString(const StoredSecurityContext& context) {
    return QStringLiteral("StoredSecurityContext(certificateHash: %1)").arg(context.certificateHash);
}

QDebug operator<<(QDebug debug, const StoredSecurityContext& context) {
    // Puts the caller's quoting and spacing back on return, so noquote() does not affect what is
    // streamed afterwards.
    QDebugStateSaver saver(debug);
    debug.noquote() << toString(context);
    return debug;
}

Json toJson(const StoredSecurityContext& context) {
    Json json = Json::object();
    json["privateKey"] = json::toJson(context.privateKey);
    json["certificate"] = json::toJson(context.certificate);
    json["certificateHash"] = json::toJson(context.certificateHash);
    return json;
}

StoredSecurityContext storedSecurityContextFromJson(const Json& json) {
    json::requireObject(json, "StoredSecurityContext");
    return {json::requireString(json, "privateKey"), json::requireString(json, "certificate"),
            json::requireString(json, "certificateHash")};
}

} // namespace tavrimex
