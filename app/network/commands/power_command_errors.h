#pragma once

#include "core/records/device.h"

#include <QString>

#include <exception>
#include <stdexcept>

namespace tavrimex {

// A power command that failed. message() is formatRequestError of the cause.
class PowerRequestError : public std::runtime_error {
public:
    PowerRequestError(const QString& message, std::exception_ptr cause)
        : std::runtime_error(message.toStdString()), m_cause(std::move(cause)) {}
    QString message() const { return QString::fromUtf8(what()); }
    const std::exception_ptr& cause() const { return m_cause; }

private:
    std::exception_ptr m_cause;
};

// The peer answered 401: it no longer knows this installation's pairing identifier, so
// the screens offer pairing again.
class UnpairedDeviceError : public std::runtime_error {
public:
    UnpairedDeviceError(Device device, FavoriteDevice favorite)
        : std::runtime_error("Unpaired devices"), m_device(std::move(device)),
          m_favorite(std::move(favorite)) {}
    const Device& device() const { return m_device; }
    const FavoriteDevice& favorite() const { return m_favorite; }

private:
    Device m_device;
    FavoriteDevice m_favorite;
};

// An operation that cannot run in the present state (wake without a stored MAC address).
class CommandStateError : public std::logic_error {
public:
    explicit CommandStateError(const QString& message) : std::logic_error(message.toStdString()) {}
};

} // namespace tavrimex
