#pragma once

#include "core/records/json_mapping.h"

#include <QString>

// The test control's answers, one line each on standard output so a driver can pick them out of
// the merged log: "TEST-CONTROL <command> ok <json>", "TEST-CONTROL <command> error <text>" and,
// for what the app reports by itself, "TEST-CONTROL <name> event <json>".
namespace tavrimex::test_control {

void replyOk(const QString& command, const Json& payload = Json::object());
void replyError(const QString& command, const QString& text);
void reportEvent(const QString& name, const Json& payload);

} // namespace tavrimex::test_control
