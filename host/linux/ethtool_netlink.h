#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrimex::host {

// What a driver said about Wake-on-LAN through ethtool: the WAKE_* bits it supports and those that
// are on, or why it said nothing.
struct WolAnswer {
    enum class Kind {
        answered,     // `supported` and `enabled` hold the driver's bits
        notSupported, // the driver has no Wake-on-LAN at all (EOPNOTSUPP)
        refused,      // the caller lacks the privilege (EPERM, EACCES)
        failed,       // anything else: no such interface, a malformed answer, a time-out
    };
    Kind kind = Kind::failed;
    std::uint32_t supported = 0;
    std::uint32_t enabled = 0;
    int error = 0; // the errno of a refusal or failure, 0 when there is none

    bool operator==(const WolAnswer&) const = default;
};

// The kernel's ethtool interface over generic netlink, the interface current kernels and tools
// use; the SIOCETHTOOL ioctl is the fallback for kernels without it. Like ETHTOOL_GWOL, WOL_GET is
// an admin-only request (CAP_NET_ADMIN in the network namespace's user namespace): a refusal is
// told apart from a driver that has no Wake-on-LAN.
//
// Requests block on the kernel's answer, which comes at once; a receive time-out bounds the wait
// anyway, so a wedged kernel call cannot hang the caller.
class EthtoolNetlink {
public:
    // Opens the socket and resolves the "ethtool" family; none when the kernel has no such family
    // (built without ethtool netlink, before 5.6) or netlink sockets are not allowed here.
    static std::optional<EthtoolNetlink> open();

    EthtoolNetlink(EthtoolNetlink&& other) noexcept;
    EthtoolNetlink& operator=(EthtoolNetlink&& other) noexcept;
    EthtoolNetlink(const EthtoolNetlink&) = delete;
    EthtoolNetlink& operator=(const EthtoolNetlink&) = delete;
    ~EthtoolNetlink();

    std::uint16_t familyId() const { return m_family; }

    // ETHTOOL_MSG_WOL_GET for one interface, by name.
    WolAnswer queryWol(const std::string& interfaceName);

private:
    EthtoolNetlink(int fd, std::uint16_t family) : m_fd(fd), m_family(family) {}

    // Sends one request and gives the payload of the answer that carries its sequence number.
    std::optional<std::vector<std::uint8_t>> exchange(const std::vector<std::uint8_t>& request,
                                                      std::uint32_t sequence);

    int m_fd = -1;
    std::uint16_t m_family = 0;
    std::uint32_t m_sequence = 0;
};

// A receive that takes longer than this counts as a failed query.
inline constexpr int kEthtoolReplyTimeoutMs = 1000;

// The request bytes: a netlink header for `family`, ETHTOOL_MSG_WOL_GET, and the request header
// naming the interface with compact bitsets asked for.
std::vector<std::uint8_t> wolGetRequest(std::uint16_t family, std::uint32_t sequence,
                                        const std::string& interfaceName);

// Reads one netlink message (a WOL_GET reply of `family`, or an error for `sequence`). Anything
// that does not parse as such, or that belongs to another request, is `failed` with EPROTO.
WolAnswer parseWolAnswer(const std::uint8_t* data, std::size_t size, std::uint16_t family,
                         std::uint32_t sequence);

} // namespace tavrimex::host
