/*
 * Asks the kernel which Wake-on-LAN modes a network interface supports and has on, over a generic
 * netlink socket. Opening resolves the numeric id of the ethtool family, which later requests
 * carry as their message type. A query then builds a request, sends it, waits for the message with
 * the same sequence number and turns it into a WolAnswer. The sequence number goes up with each
 * request, so a late answer to an abandoned one is skipped. Parsed messages and attributes only
 * point into the received bytes, which must outlive them.
 */
#include "ethtool_netlink.h"

#include <linux/ethtool_netlink.h>
#include <linux/genetlink.h>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavrimex::host {

namespace {

// A WOL_GET answer is about a hundred bytes; a family description a few kilobytes.
constexpr std::size_t kReceiveBufferBytes = 16384;
// Answers to earlier, abandoned requests may still be queued; this many are skipped at most.
constexpr int kMaxStaleMessages = 8;
// The kernel's limit on ETHTOOL_A_HEADER_DEV_NAME, which also takes alternative names (ALTIFNAMSIZ).
constexpr std::size_t kMaxInterfaceNameBytes = 127;

// A view of one attribute: data points past the attribute's header, and size leaves out both
// header and padding.
struct Attribute {
    std::uint16_t type = 0;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// Copies the bytes because a received buffer gives no alignment guarantee for T. The caller must
// have checked that sizeof(T) bytes are there.
template <typename T> T readAt(const std::uint8_t* data) {
    T value;
    std::memcpy(&value, data, sizeof(T));
    return value;
}

// The attributes of one level, in order; a malformed one ends the list.
std::vector<Attribute> attributesOf(const std::uint8_t* data, std::size_t size) {
    std::vector<Attribute> out;
    std::size_t offset = 0;
    while (offset + NLA_HDRLEN <= size) {
        const auto header = readAt<nlattr>(data + offset);
        // A length below the header size would make the payload size wrap around, and a length of
        // 0 would keep the loop at the same offset for ever.
        if (header.nla_len < NLA_HDRLEN || offset + header.nla_len > size) {
            break;
        }
        // The mask removes the nested and byte-order flag bits, so that find() can compare plain
        // type numbers.
        out.push_back({static_cast<std::uint16_t>(header.nla_type & NLA_TYPE_MASK),
                       data + offset + NLA_HDRLEN, static_cast<std::size_t>(header.nla_len - NLA_HDRLEN)});
        // Attributes start on 4-byte boundaries: after one of length 9 the next begins 12 bytes
        // on.
        offset += NLA_ALIGN(header.nla_len);
    }
    return out;
}

// Gives the first match, or null. The pointer refers into the vector, so the vector must stay
// alive and unchanged while it is used.
const Attribute* find(const std::vector<Attribute>& attributes, std::uint16_t type) {
    for (const Attribute& a : attributes) {
        if (a.type == type) {
            return &a;
        }
    }
    return nullptr;
}

void appendAttribute(std::vector<std::uint8_t>& out, std::uint16_t type, const void* data, std::size_t size) {
    // The length counts header and payload but not the padding. "eth0" with its terminator is 5
    // bytes, so the length is 9 while the buffer grows by 12, the last 3 bytes staying zero.
    const nlattr header{static_cast<std::uint16_t>(NLA_HDRLEN + size), type};
    const std::size_t start = out.size();
    out.resize(start + NLA_ALIGN(NLA_HDRLEN + size), 0);
    std::memcpy(out.data() + start, &header, sizeof header);
    if (size > 0) {
        std::memcpy(out.data() + start + NLA_HDRLEN, data, size);
    }
}

// Lays out the netlink header, the generic netlink header and the ready-made attributes back to
// back; nlmsg_len covers all three. No acknowledgement is asked for, so a successful request is
// answered by its reply alone.
std::vector<std::uint8_t> genericRequest(std::uint16_t family, std::uint32_t sequence, std::uint8_t command,
                                         std::uint8_t version, const std::vector<std::uint8_t>& attributes) {
    std::vector<std::uint8_t> out(NLMSG_HDRLEN + GENL_HDRLEN + attributes.size(), 0);
    nlmsghdr header{};
    header.nlmsg_len = static_cast<std::uint32_t>(out.size());
    header.nlmsg_type = family;
    header.nlmsg_flags = NLM_F_REQUEST;
    header.nlmsg_seq = sequence;
    std::memcpy(out.data(), &header, sizeof header);
    const genlmsghdr generic{command, version, 0};
    std::memcpy(out.data() + NLMSG_HDRLEN, &generic, sizeof generic);
    if (!attributes.empty()) {
        std::memcpy(out.data() + NLMSG_HDRLEN + GENL_HDRLEN, attributes.data(), attributes.size());
    }
    return out;
}

// The payload of a message of `family` for `sequence`, or the negative errno of an error message.
struct Message {
    bool isError = false;
    int error = 0;
    const std::uint8_t* attributes = nullptr;
    std::size_t attributesSize = 0;
    std::uint8_t command = 0;
};

// Looks only at the message at the start of data. The result points into data, and none means the
// bytes are too short, inconsistent, or meant for another request or family.
std::optional<Message> messageOf(const std::uint8_t* data, std::size_t size, std::uint16_t family,
                                 std::uint32_t sequence) {
    if (size < NLMSG_HDRLEN) {
        return std::nullopt;
    }
    const auto header = readAt<nlmsghdr>(data);
    if (header.nlmsg_len < NLMSG_HDRLEN || header.nlmsg_len > size || header.nlmsg_seq != sequence) {
        return std::nullopt;
    }
    const std::uint8_t* payload = data + NLMSG_HDRLEN;
    const std::size_t payloadSize = header.nlmsg_len - NLMSG_HDRLEN;
    if (header.nlmsg_type == NLMSG_ERROR) {
        if (payloadSize < sizeof(int)) {
            return std::nullopt;
        }
        Message m;
        m.isError = true;
        // The kernel sends error codes negated, so -1 on the wire becomes EPERM (1) here. An
        // acknowledgement carries 0 and stays 0.
        m.error = -readAt<int>(payload);
        return m;
    }
    if (header.nlmsg_type != family || payloadSize < GENL_HDRLEN) {
        return std::nullopt;
    }
    Message m;
    m.command = readAt<genlmsghdr>(payload).cmd;
    m.attributes = payload + GENL_HDRLEN;
    m.attributesSize = payloadSize - GENL_HDRLEN;
    return m;
}

// A compact bitset's words; a set shorter than 32 bits still fills the first word.
std::optional<std::uint32_t> firstWord(const Attribute* attribute) {
    if (!attribute || attribute->size < sizeof(std::uint32_t)) {
        return std::nullopt;
    }
    return readAt<std::uint32_t>(attribute->data);
}

WolAnswer failure(int error) {
    return {WolAnswer::Kind::failed, 0, 0, error};
}

// Separates a driver without the feature and a missing privilege from other failures, because
// callers act on the kind; the errno is kept in each case.
WolAnswer fromErrno(int error) {
    switch (error) {
    case EOPNOTSUPP:
        return {WolAnswer::Kind::notSupported, 0, 0, error};
    case EPERM:
    case EACCES:
        return {WolAnswer::Kind::refused, 0, 0, error};
    default:
        return failure(error);
    }
}

} // namespace

// The device name and flags form an inner attribute list, which is then wrapped as the payload of
// one nested header attribute.
std::vector<std::uint8_t> wolGetRequest(std::uint16_t family, std::uint32_t sequence,
                                        const std::string& interfaceName) {
    std::vector<std::uint8_t> header;
    // The extra byte sends the string's terminating null with the name.
    appendAttribute(header, ETHTOOL_A_HEADER_DEV_NAME, interfaceName.c_str(), interfaceName.size() + 1);
    const std::uint32_t flags = ETHTOOL_FLAG_COMPACT_BITSETS;
    appendAttribute(header, ETHTOOL_A_HEADER_FLAGS, &flags, sizeof flags);
    std::vector<std::uint8_t> attributes;
    appendAttribute(attributes, ETHTOOL_A_WOL_HEADER | NLA_F_NESTED, header.data(), header.size());
    return genericRequest(family, sequence, ETHTOOL_MSG_WOL_GET, ETHTOOL_GENL_VERSION, attributes);
}

WolAnswer parseWolAnswer(const std::uint8_t* data, std::size_t size, std::uint16_t family,
                         std::uint32_t sequence) {
    const auto message = messageOf(data, size, family, sequence);
    if (!message) {
        return failure(EPROTO);
    }
    if (message->isError) {
        // An acknowledgement without a reply is no answer either.
        return message->error == 0 ? failure(EPROTO) : fromErrno(message->error);
    }
    if (message->command != ETHTOOL_MSG_WOL_GET_REPLY) {
        return failure(EPROTO);
    }
    // The reply nests twice: the modes attribute found at the top level holds a bitset, whose own
    // attributes are the value and the mask.
    const auto top = attributesOf(message->attributes, message->attributesSize);
    const Attribute* modes = find(top, ETHTOOL_A_WOL_MODES);
    if (!modes) {
        return failure(EPROTO);
    }
    const auto bitset = attributesOf(modes->data, modes->size);
    // Compact form: the value holds the enabled modes, the mask the supported ones.
    const auto enabled = firstWord(find(bitset, ETHTOOL_A_BITSET_VALUE));
    // Both words are needed: a mask of 0x3 with a value of 0x1 means two modes supported and one
    // of them on.
    const auto supported = firstWord(find(bitset, ETHTOOL_A_BITSET_MASK));
    if (!enabled || !supported) {
        return failure(EPROTO);
    }
    return {WolAnswer::Kind::answered, *supported, *enabled, 0};
}

std::optional<EthtoolNetlink> EthtoolNetlink::open() {
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_GENERIC);
    if (fd < 0) {
        return std::nullopt;
    }
    // Splits milliseconds into seconds and microseconds: 1000 gives 1 s and 0 µs, while 1500 would
    // give 1 s and 500000 µs.
    const timeval timeout{kEthtoolReplyTimeoutMs / 1000, (kEthtoolReplyTimeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // From here the object owns the socket, so each early return below closes it. The controller's
    // fixed family id stands in until the lookup has given the real one.
    EthtoolNetlink link(fd, GENL_ID_CTRL);
    std::vector<std::uint8_t> attributes;
    appendAttribute(attributes, CTRL_ATTR_FAMILY_NAME, ETHTOOL_GENL_NAME, sizeof ETHTOOL_GENL_NAME);
    const std::uint32_t sequence = ++link.m_sequence;
    const auto answer =
        link.exchange(genericRequest(GENL_ID_CTRL, sequence, CTRL_CMD_GETFAMILY, 1, attributes), sequence);
    if (!answer) {
        return std::nullopt;
    }
    const auto message = messageOf(answer->data(), answer->size(), GENL_ID_CTRL, sequence);
    if (!message || message->isError) {
        return std::nullopt; // ENOENT: this kernel has no ethtool family
    }
    const auto top = attributesOf(message->attributes, message->attributesSize);
    const Attribute* id = find(top, CTRL_ATTR_FAMILY_ID);
    if (!id || id->size < sizeof(std::uint16_t)) {
        return std::nullopt;
    }
    // Later queries use this id both to address their requests and to recognise the replies.
    link.m_family = readAt<std::uint16_t>(id->data);
    return link;
}

EthtoolNetlink::EthtoolNetlink(EthtoolNetlink&& other) noexcept
    : m_fd(other.m_fd), m_family(other.m_family), m_sequence(other.m_sequence) {
    // Marks the source as empty, so that its destructor does not close the socket now owned here.
    other.m_fd = -1;
}

EthtoolNetlink& EthtoolNetlink::operator=(EthtoolNetlink&& other) noexcept {
    if (this != &other) {
        // The socket held so far would leak if it were overwritten without being closed.
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = other.m_fd;
        m_family = other.m_family;
        m_sequence = other.m_sequence;
        other.m_fd = -1;
    }
    return *this;
}

EthtoolNetlink::~EthtoolNetlink() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

WolAnswer EthtoolNetlink::queryWol(const std::string& interfaceName) {
    // An empty or overlong name cannot be an interface, so it is answered as "no such device"
    // without asking the kernel.
    if (interfaceName.empty() || interfaceName.size() > kMaxInterfaceNameBytes) {
        return failure(ENODEV);
    }
    const std::uint32_t sequence = ++m_sequence;
    const auto answer = exchange(wolGetRequest(m_family, sequence, interfaceName), sequence);
    if (!answer) {
        // exchange() reports its cause through errno, so nothing that could change errno may come
        // between the two.
        return failure(errno != 0 ? errno : EPROTO);
    }
    return parseWolAnswer(answer->data(), answer->size(), m_family, sequence);
}

std::optional<std::vector<std::uint8_t>> EthtoolNetlink::exchange(const std::vector<std::uint8_t>& request,
                                                                  std::uint32_t sequence) {
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(m_fd, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&kernel),
                 sizeof kernel) != static_cast<ssize_t>(request.size())) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> buffer(kReceiveBufferBytes);
    // Rounds 0 to 8 allow nine receives at most. An interrupted receive uses up a round as well.
    for (int round = 0; round <= kMaxStaleMessages; ++round) {
        const ssize_t got = ::recv(m_fd, buffer.data(), buffer.size(), 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt; // EAGAIN: the time-out
        }
        // One datagram may carry several messages; take the one for this request.
        std::size_t offset = 0;
        const auto size = static_cast<std::size_t>(got);
        while (offset + NLMSG_HDRLEN <= size) {
            const auto header = readAt<nlmsghdr>(buffer.data() + offset);
            // A broken length leaves no way to find the next message, so the rest of the datagram
            // is dropped and another one is awaited.
            if (header.nlmsg_len < NLMSG_HDRLEN || offset + header.nlmsg_len > size) {
                break;
            }
            // An error message carries the request's sequence number too, so it is returned here
            // like a reply and told apart by messageOf().
            if (header.nlmsg_seq == sequence) {
                return std::vector<std::uint8_t>(buffer.begin() + static_cast<std::ptrdiff_t>(offset),
                                                 buffer.begin() +
                                                     static_cast<std::ptrdiff_t>(offset + header.nlmsg_len));
            }
            offset += NLMSG_ALIGN(header.nlmsg_len);
        }
    }
    // No system call failed on this path, so errno is set by hand for queryWol() to report.
    errno = EPROTO;
    return std::nullopt;
}

} // namespace tavrimex::host
