// Load generator for the TLS accept benchmark: each of --concurrency threads opens a fresh TCP
// connection, does a full TLS 1.3 handshake with X25519 (no session is ever offered, so nothing is
// resumed; every connection is checked for it and a resumed one is counted apart; the tickets the
// server sends are counted and dropped), sends one GET with "Connection: close", reads the answer
// to the end and starts again, until --seconds have passed (or --count exchanges are done). An
// answer counts when it carries --status (200). Each source address 127.0.0.x makes at most
// --per-address (4) of the connections. Prints fresh connections per second and the
// handshake-to-answer latencies. For the session benchmark it can also speak TLS 1.2 only
// (--tls12), refuse tickets (--no-tickets) and present a client certificate chain from a PEM
// file (--client-chain, leaf first, with --client-key).
// Bench tool only: blocking sockets and threads are the point here.
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::string host = "127.0.0.1";
    int port = 0;
    std::string path = "/kestro/remote/info";
    int concurrency = 4;
    double seconds = 10;
    long long count = 0; // 0: no limit but the time
    bool tls12 = false;
    bool noTickets = false;
    int status = 200;
    int perAddress = 4;
    std::string clientChain;
    std::string clientKey;
};

// Exchanges begun so far, for --count.
std::atomic<long long> g_begun{0};

struct Totals {
    std::mutex mutex;
    std::vector<double> latenciesMs;
    long long ok = 0;
    long long failed = 0;
    long long resumed = 0;
    std::string protocol;
    std::string cipher;
    std::string group;
    std::string signature;
};

// Session tickets received, counted and never stored: no connection offers a session.
std::atomic<long long> g_tickets{0};

int countTicket(SSL*, SSL_SESSION*) {
    g_tickets.fetch_add(1, std::memory_order_relaxed);
    return 0; // not kept
}

// Thread `slot` connects from 127.0.0.(1 + slot / per-address): by default four connections per
// source address, as a few peers would make, and within the server's per-address cap when the
// server is on loopback.
bool oneExchange(SSL_CTX* ctx, const Options& options, const std::string& request, Totals& totals,
                 bool describe, int slot) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(options.port));
    ::inet_pton(AF_INET, options.host.c_str(), &address.sin_addr);
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (options.host.rfind("127.", 0) == 0) {
        sockaddr_in source{};
        source.sin_family = AF_INET;
        source.sin_addr.s_addr = htonl(INADDR_LOOPBACK + std::uint32_t(slot / options.perAddress));
        ::bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source);
    }
    bool good = false;
    SSL* ssl = nullptr;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        if (SSL_connect(ssl) == 1 &&
            SSL_write(ssl, request.data(), int(request.size())) == int(request.size())) {
            std::string answer;
            char buffer[4096];
            for (int n; (n = SSL_read(ssl, buffer, sizeof buffer)) > 0 && answer.size() < (1u << 20);) {
                answer.append(buffer, std::size_t(n));
            }
            good = answer.rfind("HTTP/1.1 " + std::to_string(options.status), 0) == 0 &&
                   answer.find("\r\n\r\n") != std::string::npos;
            if (SSL_session_reused(ssl) == 1) {
                // Never offered, so never expected: such an exchange is no fresh handshake.
                std::lock_guard lock(totals.mutex);
                ++totals.resumed;
                good = false;
            }
            if (describe) {
                std::lock_guard lock(totals.mutex);
                totals.protocol = SSL_get_version(ssl);
                totals.cipher = SSL_CIPHER_get_name(SSL_get_current_cipher(ssl));
                const char* group = SSL_group_to_name(ssl, SSL_get_negotiated_group(ssl));
                totals.group = group ? group : "?";
                int signatureNid = NID_undef;
                SSL_get_peer_signature_type_nid(ssl, &signatureNid);
                totals.signature = signatureNid == NID_undef ? "?" : OBJ_nid2sn(signatureNid);
                if (!good) {
                    std::fprintf(stderr, "first answer: %.200s\n", answer.c_str());
                }
            }
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
    }
    ::close(fd);
    ERR_clear_error();
    return good;
}

void worker(SSL_CTX* ctx, const Options& options, Clock::time_point deadline, Totals& totals, int slot) {
    bool first = slot == 0;
    const std::string request =
        "GET " + options.path + " HTTP/1.1\r\nHost: " + options.host + ":" + std::to_string(options.port) +
        "\r\nUser-Agent: tavrimex-bench\r\nAccept: */*\r\n" + "Connection: close\r\n\r\n";
    std::vector<double> latencies;
    long long ok = 0;
    long long failed = 0;
    while (Clock::now() < deadline) {
        if (options.count > 0 && g_begun.fetch_add(1) >= options.count) {
            break;
        }
        const auto start = Clock::now();
        if (oneExchange(ctx, options, request, totals, first, slot)) {
            ++ok;
            latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        } else {
            ++failed;
        }
        first = false;
    }
    std::lock_guard lock(totals.mutex);
    totals.ok += ok;
    totals.failed += failed;
    totals.latenciesMs.insert(totals.latenciesMs.end(), latencies.begin(), latencies.end());
}

double percentile(std::vector<double>& values, double p) {
    if (values.empty()) {
        return 0;
    }
    const auto index = std::size_t(p * double(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(index), values.end());
    return values[index];
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--host") {
            options.host = value;
        } else if (key == "--port") {
            options.port = std::atoi(value);
        } else if (key == "--path") {
            options.path = value;
        } else if (key == "--concurrency") {
            options.concurrency = std::clamp(std::atoi(value), 1, 64);
        } else if (key == "--seconds") {
            options.seconds = std::clamp(std::atof(value), 0.1, 600.0);
        } else if (key == "--count") {
            options.count = std::clamp(std::atoll(value), 0LL, 1000000LL);
        } else if (key == "--tls12") {
            options.tls12 = std::string(value) == "1";
        } else if (key == "--status") {
            options.status = std::atoi(value);
        } else if (key == "--per-address") {
            options.perAddress = std::clamp(std::atoi(value), 1, 64);
        } else if (key == "--no-tickets") {
            options.noTickets = std::string(value) == "1";
        } else if (key == "--client-chain") {
            options.clientChain = value;
        } else if (key == "--client-key") {
            options.clientKey = value;
        } else {
            std::fprintf(stderr, "unknown option %s\n", key.c_str());
            return 2;
        }
    }
    if (options.port <= 0) {
        std::fprintf(stderr,
                     "usage: %s --port N [--host A] [--path P] [--concurrency C] [--seconds S] [--count N]\n"
                     "       [--status 200] [--per-address 4] [--tls12 1] [--no-tickets 1]\n"
                     "       [--client-chain PEM --client-key PEM]\n",
                     argv[0]);
        return 2;
    }

    // A server that refuses the handshake closes while the client still writes its flight.
    std::signal(SIGPIPE, SIG_IGN);
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr); // same self-signed identity on both servers
    if (options.tls12) {
        SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
        SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
    } else {
        SSL_CTX_set_min_proto_version(ctx, TLS1_3_VERSION);
    }
    SSL_CTX_set1_groups_list(ctx, "X25519");
    if (options.noTickets) {
        SSL_CTX_set_options(ctx, SSL_OP_NO_TICKET);
    }
    if (!options.clientChain.empty() &&
        (SSL_CTX_use_certificate_chain_file(ctx, options.clientChain.c_str()) != 1 ||
         SSL_CTX_use_PrivateKey_file(ctx, options.clientKey.c_str(), SSL_FILETYPE_PEM) != 1)) {
        std::fprintf(stderr, "cannot use the client chain %s\n", options.clientChain.c_str());
        return 2;
    }
    // Tickets are seen (to count them) but never stored or offered.
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(ctx, countTicket);

    Totals totals;
    const auto start = Clock::now();
    const auto deadline =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds));
    std::vector<std::thread> threads;
    for (int i = 0; i < options.concurrency; ++i) {
        threads.emplace_back(worker, ctx, std::cref(options), deadline, std::ref(totals), i);
    }
    for (auto& thread : threads) {
        thread.join();
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    SSL_CTX_free(ctx);

    std::printf(
        "connections_per_second=%.1f ok=%lld failed=%lld seconds=%.2f concurrency=%d "
        "p50_ms=%.2f p99_ms=%.2f protocol=%s cipher=%s group=%s signature=%s "
        "tickets_per_connection=%.2f resumed=%lld\n",
        double(totals.ok) / elapsed, totals.ok, totals.failed, elapsed, options.concurrency,
        percentile(totals.latenciesMs, 0.5), percentile(totals.latenciesMs, 0.99), totals.protocol.c_str(),
        totals.cipher.c_str(), totals.group.c_str(), totals.signature.c_str(),
        totals.ok + totals.failed > 0 ? double(g_tickets.load()) / double(totals.ok + totals.failed) : 0.0,
        totals.resumed);
    return totals.ok > 0 ? 0 : 1;
}
