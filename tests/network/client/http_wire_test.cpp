/*
 * Checks the pieces of the HTTP exchange with a peer without opening a socket. On the way out a
 * URL is built with encoded query values and a request is laid out byte by byte. On the way back
 * the parser is fed bytes in pieces of varying size until it is done or throws, and the body is
 * then decoded by its content type. A parser object serves one answer, so a new one is made for
 * each case.
 */
#include "network/client/http_answer_parser.h"
#include "network/client/peer_answer.h"
#include "network/client/peer_url.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace tavrimex;

namespace {

TEST(PeerUrl, BuildsTheUrlAndEncodesEveryQueryValue) {
    EXPECT_EQ(
        peerUrl(QStringLiteral("/kestro/remote/info"), QStringLiteral("192.168.1.20"), 41285).toString(),
        QStringLiteral("https://192.168.1.20:41285/kestro/remote/info"));
    const QUrl url = peerUrl(QStringLiteral("/kestro/remote/display"), QStringLiteral("127.0.0.1"), 5,
                             {{QStringLiteral("pairId"), QStringLiteral("ab&port=1#x y+%")},
                              {QStringLiteral("deviceId"), QStringLiteral("0123abcd")}});
    // The value holds the characters that would change a query: & becomes %26, = %3D, # %23, the
    // space %20, + %2B and % %25. A bare + matters because many servers decode it as a space.
    EXPECT_EQ(url.query(QUrl::FullyEncoded),
              QStringLiteral("pairId=ab%26port%3D1%23x%20y%2B%25&deviceId=0123abcd"));
    // What a server decodes is exactly what was given.
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("pairId"), QUrl::FullyDecoded),
              QStringLiteral("ab&port=1#x y+%"));
    // Two items, so the & inside the first value did not split it into a third.
    EXPECT_EQ(QUrlQuery(url).queryItems().size(), 2);
}

TEST(HttpRequest, HeadAndBody) {
    // Without a body there is neither a Content-Type nor a Content-Length line, and the head ends
    // with the empty line.
    EXPECT_EQ(buildHttpRequest("GET", "/a?b=c", "127.0.0.1:5", {}, {}),
              QByteArray("GET /a?b=c HTTP/1.1\r\nHost: 127.0.0.1:5\r\nUser-Agent: tavrimex\r\n"
                         "Accept: application/json\r\n\r\n"));
    // The length is counted from the body: "{}" gives 2.
    EXPECT_EQ(
        buildHttpRequest("POST", "/p", "h:1", "application/json", "{}"),
        QByteArray("POST /p HTTP/1.1\r\nHost: h:1\r\nUser-Agent: tavrimex\r\nAccept: application/json\r\n"
                   "Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}"));
}

TEST(HttpAnswerParser, ContentLengthInPiecesKeepsTheConnection) {
    HttpAnswerParser parser;
    const QByteArray wire = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 11\r\n\r\n"
                            "{\"a\":true}\n";
    // Feeding single bytes puts a break at every possible place, also inside a line end. The
    // object takes 10 bytes and the newline one more, which makes the declared 11; done() must
    // stay false until that last byte is in.
    for (char c : wire) {
        EXPECT_FALSE(parser.done());
        parser.feed(QByteArray(1, c));
    }
    ASSERT_TRUE(parser.done());
    EXPECT_EQ(parser.status(), 200);
    EXPECT_EQ(parser.contentType(), QByteArray("application/json"));
    EXPECT_EQ(parser.body(), QByteArray("{\"a\":true}\n"));
    // HTTP/1.1 keeps a connection open unless a header says otherwise, and this answer has none
    // that does.
    EXPECT_TRUE(parser.keepAlive());
    EXPECT_FALSE(parser.hasTrailingBytes());
}

TEST(HttpAnswerParser, ChunkedCloseDelimitedAndTrailingBytes) {
    HttpAnswerParser chunked;
    // Chunks of 3 and 2 bytes give "abcde" and the chunk of size 0 ends the body. The X after it
    // belongs to no answer and must be reported as trailing, not added to the body.
    chunked.feed(
        "HTTP/1.1 409 Conflict\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\nX");
    ASSERT_TRUE(chunked.done());
    EXPECT_EQ(chunked.body(), QByteArray("abcde"));
    EXPECT_TRUE(chunked.hasTrailingBytes());

    HttpAnswerParser untilClose;
    // With neither a length nor chunks the body runs until the connection closes, so the parser
    // cannot be done by itself. finish() tells it of the close and makes the answer complete.
    untilClose.feed("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nhello");
    EXPECT_FALSE(untilClose.done());
    EXPECT_TRUE(untilClose.finish());
    EXPECT_EQ(untilClose.body(), QByteArray("hello"));
    EXPECT_FALSE(untilClose.keepAlive());

    HttpAnswerParser cut;
    // A close after 3 of 10 declared bytes, or in the middle of the status line as below, is a cut
    // answer, and finish() gives false.
    cut.feed("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc");
    EXPECT_FALSE(cut.finish());
    HttpAnswerParser noHead;
    noHead.feed("HTTP/1.1 200 O");
    EXPECT_FALSE(noHead.finish());
}

TEST(HttpAnswerParser, RefusesGarbageAndOversizedAnswers) {
    HttpAnswerParser garbage;
    EXPECT_THROW(garbage.feed("SSH-2.0-OpenSSH\r\n\r\n"), HttpAnswerParseError);
    HttpAnswerParser huge;
    // One byte over the limit is refused from the header alone, as no body byte has been fed.
    EXPECT_THROW(huge.feed("HTTP/1.1 200 OK\r\nContent-Length: " +
                           QByteArray::number(HttpAnswerParser::kMaxBodyBytes + 1) + "\r\n\r\n"),
                 HttpAnswerParseError);
    // Regression: a megabyte answer was read whole (the server's own limit on a request body
    // holds for answers too).
    HttpAnswerParser megabyte;
    EXPECT_THROW(megabyte.feed("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n"), HttpAnswerParseError);
    HttpAnswerParser megabyteUntilClose;
    megabyteUntilClose.feed("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
    // Nothing was declared here, so the parser has to count what comes in: 70 * 1024 is 71680
    // bytes, more than the 65536 accepted below. The header is fed outside the check because it
    // must not throw.
    EXPECT_THROW(megabyteUntilClose.feed(QByteArray(70 * 1024, 'a')), HttpAnswerParseError);
    HttpAnswerParser atTheLimit;
    // A body of exactly 65536 bytes is still accepted, so the limit is inclusive.
    atTheLimit.feed("HTTP/1.1 200 OK\r\nContent-Length: 65536\r\n\r\n" + QByteArray(65536, 'a'));
    EXPECT_TRUE(atTheLimit.done());
    HttpAnswerParser longHead;
    // The filler alone is as long as the limit, and the status line and the field name push the
    // head past it.
    EXPECT_THROW(
        longHead.feed("HTTP/1.1 200 OK\r\nX: " + QByteArray(HttpAnswerParser::kMaxHeaderBytes, 'a') + "\r\n"),
        HttpAnswerParseError);
}

// Regression: when bytes of the body came with the header, Beast (1.74) went on into the body
// of an answer whose declared length broke the limit: it reserved the whole declared length
// (a megabyte for every long answer of a storm) and refused only after the limit's worth of
// body had been read.
TEST(HttpAnswerParser, RefusesATooLongDeclaredBodyAtItsHeader) {
    for (const qsizetype bodyBytesWithTheHeader : {qsizetype(1), qsizetype(4096)}) {
        HttpAnswerParser parser;
        EXPECT_THROW(parser.feed("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n" +
                                 QByteArray(bodyBytesWithTheHeader, 'a')),
                     HttpAnswerParseError)
            << bodyBytesWithTheHeader << " bytes of body with the header";
    }
    // The counterpart to the refusals above: when the declared length fits, body bytes arriving
    // with the header are kept. 2 of 4 bytes come first, and the next feed completes the body.
    HttpAnswerParser fits;
    fits.feed("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n{}");
    EXPECT_FALSE(fits.done());
    fits.feed("{}");
    EXPECT_TRUE(fits.done());
    EXPECT_EQ(fits.body(), QByteArray("{}{}"));
}

// The type is compared without regard to case or parameters, and a "+json" ending counts as JSON.
// An empty type does not.
TEST(PeerAnswer, DecodesByContentType) {
    EXPECT_TRUE(isJsonContentType("application/json; charset=utf-8"));
    EXPECT_TRUE(isJsonContentType("Application/JSON"));
    EXPECT_TRUE(isJsonContentType("application/problem+json"));
    EXPECT_FALSE(isJsonContentType("text/plain"));
    EXPECT_FALSE(isJsonContentType(""));

    PeerAnswer answer;
    answer.contentType = "application/json";
    answer.rawBody = R"({"displayOn":true})";
    decodeAnswerBody(answer);
    ASSERT_TRUE(answer.isJsonObject());
    EXPECT_TRUE((*answer.json)["displayOn"].get<bool>());

    // The same object is decoded a second time with the same bytes, so the JSON of the first pass
    // must be cleared and not left beside the text.
    answer.contentType = "text/plain";
    decodeAnswerBody(answer);
    EXPECT_FALSE(answer.json.has_value());
    EXPECT_EQ(answer.text, QStringLiteral(R"({"displayOn":true})"));
}

} // namespace
