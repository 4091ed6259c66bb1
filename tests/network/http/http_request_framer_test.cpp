#include "network/http/http_limits.h"
#include "network/http/http_request_framer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

namespace tavrimex {
namespace {

using Outcome = HttpRequestFramer::Outcome;

// A request line and `count` headers of about 110 bytes each.
QByteArray requestWithHeaders(int count) {
    QByteArray request = "GET /kestro/remote/info HTTP/1.1\r\nHost: x\r\n";
    for (int i = 0; i < count; ++i) {
        request += "X-Filler-" + QByteArray::number(i) + ": " + QByteArray(96, 'v') + "\r\n";
    }
    return request + "\r\n";
}

// Feeds the bytes `piece` at a time (0: all at once) and parses after each piece.
Outcome frameInPieces(const QByteArray& bytes, qsizetype piece) {
    HttpRequestFramer framer;
    const qsizetype step = piece == 0 ? bytes.size() : piece;
    Outcome outcome = Outcome::needMore;
    for (qsizetype at = 0; at < bytes.size() && outcome == Outcome::needMore; at += step) {
        framer.append(bytes.mid(at, step));
        outcome = framer.parse();
    }
    return outcome;
}

// Regression: headers sent in pieces were bounded only by what arrived after the parsed part.
TEST(HttpRequestFramerTest, HeaderLimitHoldsHoweverTheBytesArrive) {
    const QByteArray tooLarge = requestWithHeaders(100); // about 11 KB
    const QByteArray fits = requestWithHeaders(60);      // about 6.7 KB
    ASSERT_GT(std::size_t(tooLarge.size()), kMaxHeaderBytes);
    ASSERT_LT(std::size_t(fits.size()), kMaxHeaderBytes);
    for (const qsizetype piece :
         {qsizetype(0), qsizetype(4096), qsizetype(1000), qsizetype(113), qsizetype(1)}) {
        EXPECT_EQ(frameInPieces(tooLarge, piece), Outcome::headerTooLarge) << "pieces of " << piece;
        EXPECT_EQ(frameInPieces(fits, piece), Outcome::request) << "pieces of " << piece;
    }
}

TEST(HttpRequestFramerTest, HeaderLimitCountsTheRequestLineAndEveryField) {
    // Just over the limit in total, although no single field comes near it.
    QByteArray request = "GET /" + QByteArray(4000, 'p') + " HTTP/1.1\r\nHost: x\r\n";
    request += "X-One: " + QByteArray(2500, 'a') + "\r\nX-Two: " + QByteArray(2000, 'b') + "\r\n\r\n";
    ASSERT_GT(std::size_t(request.size()), kMaxHeaderBytes);
    for (const qsizetype piece : {qsizetype(0), qsizetype(512), qsizetype(7)}) {
        EXPECT_EQ(frameInPieces(request, piece), Outcome::headerTooLarge) << "pieces of " << piece;
    }
}

TEST(HttpRequestFramerTest, EachPipelinedRequestGetsTheWholeHeaderLimit) {
    const QByteArray fits = requestWithHeaders(60);
    HttpRequestFramer framer;
    framer.append(fits + fits);
    ASSERT_EQ(framer.parse(), Outcome::request);
    framer.reset();
    EXPECT_EQ(framer.parse(), Outcome::request);
}

// What a connection would serve from the stream fed `piece` bytes at a time (0: at once):
// each request's method, path and body, then "refused" when the framer closes the
// connection, or "pending" when it still waits for bytes.
QStringList serve(const QByteArray& stream, qsizetype piece) {
    QStringList seen;
    HttpRequestFramer framer;
    const qsizetype step = piece == 0 ? std::max<qsizetype>(stream.size(), 1) : piece;
    for (qsizetype at = 0; at < stream.size(); at += step) {
        framer.append(stream.mid(at, step));
        for (Outcome outcome = framer.parse(); outcome != Outcome::needMore; outcome = framer.parse()) {
            if (outcome != Outcome::request) {
                return seen << QStringLiteral("refused");
            }
            const FramedRequest framed = framer.framedRequest();
            const QByteArray body = framed.request.body.value_or(QByteArray());
            seen << QStringLiteral("%1 %2 %3")
                        .arg(QString::fromLatin1(framed.request.method), framed.request.path,
                             body.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(body));
            if (!framed.keepAlive) {
                return seen;
            }
            framer.reset();
        }
    }
    return seen << QStringLiteral("pending");
}

QByteArray chunkedPost(const QByteArray& target, const QList<QByteArray>& chunks) {
    QByteArray request = "POST " + target + " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (const QByteArray& chunk : chunks) {
        request += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    }
    return request + "0\r\n\r\n";
}

const QByteArray kNext = "GET /next HTTP/1.1\r\nHost: x\r\n\r\n";

// Regression: when a header ended inside the part of its budget offered to the parser and a
// chunk line of the body crossed the end of that part, the framer stopped although unread
// bytes were buffered: the request was never answered, or, with more than the header limit
// still buffered, refused as a header too large. In pieces the same bytes were served.
TEST(HttpRequestFramerTest, ServesTheSameHoweverTheBytesArrive) {
    struct Case {
        const char* name;
        int targetLength;
        int chunks;
    };
    const std::vector<Case> cases = {
        {"a request line near the header limit, a few chunks", 8100, 8},
        {"a short request line, more than twice the header limit of 4-byte chunks", 40, 2000},
    };
    for (const Case& c : cases) {
        // Every alignment of the chunk lines against the end of the header's budget.
        for (int pad = 0; pad < 9; ++pad) {
            const QByteArray target = "/" + QByteArray(c.targetLength + pad, 'p');
            QList<QByteArray> chunks;
            for (int i = 0; i < c.chunks; ++i) {
                chunks << QByteArray("abcd");
            }
            const QStringList expected{"POST " + QString::fromLatin1(target) + " " +
                                           QString::fromLatin1(QByteArray("abcd").repeated(c.chunks)),
                                       QStringLiteral("GET /next -"), QStringLiteral("pending")};
            for (const qsizetype piece : {qsizetype(0), qsizetype(512), qsizetype(4), qsizetype(1)}) {
                EXPECT_EQ(serve(chunkedPost(target, chunks) + kNext, piece), expected)
                    << c.name << ", padding " << pad << ", pieces of " << piece;
            }
        }
    }
}

TEST(HttpRequestFramerTest, TheFuzzersFindingIsServedWhole) {
    QFile seed(QStringLiteral(TAVRIMEX_FUZZ_CORPUS_DIR "/fuzz_http_framing/header_ends_in_budget_slice"));
    ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
    const QByteArray input = seed.readAll();
    ASSERT_GT(input.size(), 1);
    const QByteArray stream = input.mid(1); // the first byte sets the fuzzer's piece size
    const QStringList atOnce = serve(stream, 0);
    EXPECT_EQ(atOnce.size(), 3) << atOnce.join(u'|').left(300).toStdString();
    EXPECT_EQ(serve(stream, qsizetype(quint8(input[0])) + 1), atOnce);
}

// Regression: a coding other than exactly `chunked` read as "no body", and the body was then
// served as a second request on the same connection.
TEST(HttpRequestFramerTest, ATransferCodingOtherThanChunkedIsRefused) {
    const QByteArray hidden = "GET /kestro/remote/info HTTP/1.1\r\nHost: x\r\n\r\n";
    const QByteArray hiddenChunk = QByteArray::number(hidden.size(), 16) + "\r\n" + hidden + "\r\n0\r\n\r\n";
    const auto post = [&](const QByteArray& fields) {
        return "POST /kestro/remote/hello HTTP/1.1\r\nHost: x\r\n" + fields + "\r\n" + hidden;
    };
    const auto chunkedPostWith = [&](const QByteArray& fields) {
        return "POST /kestro/remote/hello HTTP/1.1\r\nHost: x\r\n" + fields + "\r\n" + hiddenChunk;
    };
    struct Case {
        const char* name;
        QByteArray stream;
        QStringList served;
    };
    const QStringList refused{QStringLiteral("refused")};
    const QString hiddenAsBody = QStringLiteral("POST /kestro/remote/hello ") + QString::fromLatin1(hidden);
    const std::vector<Case> cases = {
        {"xchunked", post("Transfer-Encoding: xchunked\r\n"), refused},
        {"identity", post("Transfer-Encoding: identity\r\n"), refused},
        {"chunked, then identity", post("Transfer-Encoding: chunked, identity\r\n"), refused},
        {"gzip, then chunked", chunkedPostWith("Transfer-Encoding: gzip, chunked\r\n"), refused},
        {"identity and chunked in two fields",
         chunkedPostWith("Transfer-Encoding: identity\r\nTransfer-Encoding: chunked\r\n"), refused},
        {"chunked with a parameter", chunkedPostWith("Transfer-Encoding: chunked;q=1\r\n"), refused},
        {"an empty coding", post("Transfer-Encoding: \r\n"), refused},
        {"chunked", chunkedPostWith("Transfer-Encoding: chunked\r\n"), {hiddenAsBody, "pending"}},
        {"chunked in capitals, with an empty element",
         chunkedPostWith("Transfer-Encoding: , CHUNKED\r\n"),
         {hiddenAsBody, "pending"}},
    };
    for (const Case& c : cases) {
        for (const qsizetype piece : {qsizetype(0), qsizetype(7)}) {
            EXPECT_EQ(serve(c.stream, piece), c.served) << c.name << ", pieces of " << piece;
        }
    }
}

// Regression (found by the fuzzer, kept in its corpus as coding_checked_before_body_limit):
// with a chunk size over the body limit in the same bytes as the header, a coding other than
// exactly `chunked` was not looked at, and the request was answered as too large and its
// header served, where in pieces it was refused.
TEST(HttpRequestFramerTest, TheCodingIsCheckedBeforeTheBodyLimit) {
    const QByteArray request =
        "POST /kestro/remote/hello HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip, chunked\r\n\r\n"
        "ffffffff\r\n";
    for (const qsizetype piece : {qsizetype(0), qsizetype(7)}) {
        EXPECT_EQ(frameInPieces(request, piece), Outcome::malformed) << "pieces of " << piece;
    }
    QFile seed(
        QStringLiteral(TAVRIMEX_FUZZ_CORPUS_DIR "/fuzz_http_framing/coding_checked_before_body_limit"));
    ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
    const QByteArray stream = seed.readAll().mid(1);
    for (const qsizetype piece : {qsizetype(0), qsizetype(201)}) {
        EXPECT_EQ(frameInPieces(stream, piece), Outcome::malformed) << "pieces of " << piece;
    }
}

// Regression (found by the fuzzer, kept in its corpus as chunk_extension_open_quote): Beast
// takes a chunk's size off the body limit before reading its extensions, and a quoted value
// left open reads on past the end of the line, so with each piece that arrived the same chunk
// was counted again: in pieces the request was refused as too large, at once it waited for the
// quote to close, as it does now whichever way the bytes arrive.
TEST(HttpRequestFramerTest, AChunkIsCountedOnceAgainstTheBodyLimit) {
    const QByteArray head =
        "POST /kestro/remote/hello HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    const QByteArray openQuote = head + "3000;a=\"x\r\n" + QByteArray(400, 'y');
    for (const qsizetype piece : {qsizetype(0), qsizetype(4), qsizetype(1)}) {
        EXPECT_EQ(frameInPieces(openQuote, piece), Outcome::needMore) << "pieces of " << piece;
    }
    // What the limit is for still holds in pieces: chunks over it in total, and one over it.
    QByteArray overInChunks = head;
    for (int i = 0; i < 5; ++i) {
        overInChunks += "3000;n=\"v\"\r\n" + QByteArray(0x3000, 'c') + "\r\n";
    }
    overInChunks += "3000\r\n";
    const QByteArray oneOver = head + QByteArray::number(qulonglong(kMaxBodyBytes) + 1, 16) + "\r\n";
    for (const qsizetype piece : {qsizetype(0), qsizetype(4096), qsizetype(7)}) {
        EXPECT_EQ(frameInPieces(overInChunks, piece), Outcome::bodyTooLarge) << "pieces of " << piece;
        EXPECT_EQ(frameInPieces(oneOver, piece), Outcome::bodyTooLarge) << "pieces of " << piece;
    }
    QFile seed(QStringLiteral(TAVRIMEX_FUZZ_CORPUS_DIR "/fuzz_http_framing/chunk_extension_open_quote"));
    ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
    const QByteArray input = seed.readAll();
    EXPECT_EQ(serve(input.mid(1), qsizetype(quint8(input[0])) + 1), serve(input.mid(1), 0));
}

// A chunk line or a trailer that never ends was held without bound, whatever the body limit.
TEST(HttpRequestFramerTest, ChunkedFramingThatNeverEndsIsRefused) {
    const QByteArray head = "POST /p HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    const QByteArray endlessExtension = head + "4;" + QByteArray(qsizetype(kMaxRequestBytes), 'e');
    const QByteArray endlessTrailer =
        head + "4\r\nabcd\r\n0\r\n" + QByteArray("X-T: " + QByteArray(90, 't') + "\r\n").repeated(1600);
    for (const QByteArray& stream : {endlessExtension, endlessTrailer}) {
        for (const qsizetype piece : {qsizetype(0), qsizetype(4096)}) {
            EXPECT_EQ(serve(stream, piece), QStringList{QStringLiteral("refused")}) << "pieces of " << piece;
        }
    }
    // A body at the limit in small chunks still fits.
    QList<QByteArray> chunks;
    for (int i = 0; i < int(kMaxBodyBytes) / 64; ++i) {
        chunks << QByteArray(64, 'b');
    }
    const QStringList served = serve(chunkedPost("/p", chunks), 4096);
    ASSERT_EQ(served.size(), 2);
    EXPECT_TRUE(served[0].startsWith(QStringLiteral("POST /p bbbb")));
}

} // namespace
} // namespace tavrimex
