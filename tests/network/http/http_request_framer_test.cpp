#include "network/http/http_limits.h"
#include "network/http/http_request_framer.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace tavrimex
