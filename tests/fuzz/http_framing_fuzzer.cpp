// The bytes of a TLS connection, framed as HttpConnection frames them: requests one after
// another while the client keeps the connection, until a refusal closes it. The first input
// byte sets the size of the pieces the bytes arrive in; which requests are framed must not
// depend on it.
#include "fuzz_support.h"
#include "network/http/http_limits.h"
#include "network/http/http_request_framer.h"

#include <QStringList>

#include <cstdio>

using namespace tavrimex;

namespace {

// What the connection would do with the stream, as text to compare.
QStringList frame(const QByteArray& stream, qsizetype pieceSize) {
    QStringList seen;
    HttpRequestFramer framer;
    for (qsizetype at = 0; at < stream.size(); at += pieceSize) {
        framer.append(stream.mid(at, pieceSize));
        for (;;) {
            const auto outcome = framer.parse();
            if (outcome == HttpRequestFramer::Outcome::needMore) {
                break;
            }
            if (outcome == HttpRequestFramer::Outcome::headerTooLarge ||
                outcome == HttpRequestFramer::Outcome::malformed) {
                // Both close the connection. Which of the two a header that is too large and
                // also malformed gets depends on whether its end had arrived yet.
                return seen << QStringLiteral("refused");
            }
            const FramedRequest framed = framer.framedRequest();
            const HttpRequest& request = framed.request;
            if (request.body && request.body->size() > qsizetype(kMaxBodyBytes)) {
                fuzz::fail("a body over the limit was read");
            }
            if ((outcome == HttpRequestFramer::Outcome::bodyTooLarge) == request.body.has_value()) {
                fuzz::fail("a refused body was handed on, or a read one was dropped");
            }
            request.queryValue(QStringLiteral("token"));
            seen << QStringLiteral("%1 %2 ?%3 body=%4 keep=%5 head=%6")
                        .arg(QString::fromLatin1(request.method.toHex()), request.path,
                             request.query.toString(QUrl::FullyEncoded),
                             request.body ? QString::fromLatin1(request.body->toHex()) : QStringLiteral("-"))
                        .arg(framed.keepAlive)
                        .arg(framed.isHead);
            if (!framed.keepAlive) {
                // The answer closes the connection (or lingers and drops the rest).
                return seen;
            }
            framer.reset();
        }
    }
    return seen;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const qsizetype pieceSize = qsizetype(data[0]) + 1;
    const QByteArray stream = fuzz::bytesOf(data + 1, size - 1);
    QStringList inPieces = frame(stream, pieceSize);
    QStringList atOnce = frame(stream, std::max<qsizetype>(stream.size(), 1));
    // A broken header may be refused at once or only time out, depending on where its end
    // was seen; the connection closes either way. The requests served must be the same.
    inPieces.removeAll(QStringLiteral("refused"));
    atOnce.removeAll(QStringLiteral("refused"));
    if (inPieces != atOnce) {
        std::fprintf(stderr, "in pieces of %d: %s\nat once: %s\n", int(pieceSize),
                     qPrintable(inPieces.join(QStringLiteral(" | ")).left(2000)),
                     qPrintable(atOnce.join(QStringLiteral(" | ")).left(2000)));
        fuzz::fail("framing depends on how the bytes arrived");
    }
    return 0;
}
