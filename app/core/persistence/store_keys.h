#pragma once

// Every key of the settings store. The settings' own keys live beside the settings record.
namespace tavrimex::store_keys {

inline constexpr const char* kVersion = "version";
inline constexpr const char* kWelcomeCompleted = "welcome_completed";
inline constexpr const char* kPrivateKey = "key";
inline constexpr const char* kCertificate = "cert";
inline constexpr const char* kFingerprint = "fingerprint";
inline constexpr const char* kDevices = "devices";
inline constexpr const char* kHistory = "history";
inline constexpr const char* kWindowDimensions = "window_dimensions";
inline constexpr const char* kLastKeepAwakeSeconds = "last_keep_awake_seconds";
inline constexpr const char* kLastKeepAwakeHours = "last_keep_awake_hours";

// Schema version written by this build.
inline constexpr int kSchemaVersion = 2;

} // namespace tavrimex::store_keys
