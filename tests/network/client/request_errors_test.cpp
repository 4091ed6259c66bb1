/*
 * Checks the two texts made of a failed peer request: the short word from classifyRequestError and
 * the readable detail from formatRequestError. Failures that stand for an HTTP answer go through
 * answered(), which decodes the body before wrapping it, so both functions work on a decoded
 * answer. Failures that never got an answer are built directly from a kind and a text. No socket
 * or server takes part, so each expectation depends only on the values in its own row or line.
 */
#include "network/client/peer_request_failure.h"
#include "network/client/request_errors.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tavrimex;

namespace {

PeerRequestFailure answered(int status, const QByteArray& contentType, const QByteArray& body) {
    PeerAnswer answer;
    answer.status = status;
    answer.contentType = contentType;
    answer.rawBody = body;
    // Content type and raw body must be set by now: the answer itself is all that decodeAnswerBody
    // is given to work from.
    decodeAnswerBody(answer);
    return PeerRequestFailure(std::move(answer));
}

// The body is only labelled as JSON here and not checked, so an array or a bare value can be
// passed as well as an object.
PeerRequestFailure jsonError(int status, const QByteArray& body) {
    return answered(status, "application/json", body);
}

struct ClassifyCase {
    int status;
    QByteArray contentType;
    QByteArray body;
    const char* word;
};

// Every error answer a peer server gives, and the word the client makes of it.
TEST(ClassifyRequestError, EveryServerAnswerGetsItsWord) {
    const QByteArray j = "application/json";
    const QByteArray t = "text/plain";
    // Rows with the same status or the same message show which of the two decides. Status 400
    // gives "malformed" for "Request body malformed" but "bad-request" for an unknown text, so a
    // known message beats the status. "Blocked by another session" is "rate-limit" with 429 but
    // "request-failed" with 409, so there the status decides. Status 418 has no word of its own,
    // which makes it the neutral choice for testing messages alone.
    const ClassifyCase cases[] = {
        {404, t, "Route not found", "request-failed"},
        {500, t, "Internal Server Error", "server-error"},
        {412, j, R"({"message":"Self-discovered"})", "request-failed"},
        {404, j, R"({"message":"Not available"})", "request-failed"},
        {429, j, R"({"message":"Too many requests"})", "rate-limit"},
        {413, j, R"({"message":"Request body too large"})", "request-failed"},
        {400, j, R"({"message":"Request body malformed"})", "malformed"},
        {405, j, R"({"message":"Not allowed"})", "request-failed"},
        {400, j, R"({"message":"Sender port is invalid"})", "bad-request"},
        {429, j, R"({"message":"Blocked by another session"})", "rate-limit"},
        {409, j, R"({"message":"Blocked by another session"})", "request-failed"},
        {403, j, R"({"message":"Pairing request declined"})", "no-permission"},
        {403, j, R"({})", "no-permission"},
        {401, j, R"({"message":"Unpaired devices"})", "unpaired"},
        {403, j, R"({"message":"No permission for display"})", "no-permission"},
        {403, j, R"({"message":"No permission for keep-awake"})", "no-permission"},
        {403, j, R"({"message":"No permission for shutdown"})", "no-permission"},
        {404, j, R"({"message":"Unknown power action"})", "request-failed"},
        {400, j, R"({"message":"Power action mismatch"})", "action-mismatch"},
        {429, j, R"({"message":"Too many power requests"})", "rate-limit"},
        {400, j, R"({"message":"Invalid keep-awake duration"})", "invalid-duration"},
        {409, j, R"({"message":"Invalid keep-awake state","code":"invalid-state"})", "invalid-state"},
        {500, j, R"({"message":"Sleep failed"})", "server-error"},
        {501, j, R"({"message":"Sleep is not supported on this platform"})", "unsupported"},
        // The code wins over the message, and is taken as sent.
        {400, j, R"({"message":"Unpaired devices","code":"custom-word"})", "custom-word"},
        // An empty or non-text code does not count.
        {401, j, R"({"message":"whatever","code":""})", "unpaired"},
        {500, j, R"({"message":"Invalid display state","code":5})", "invalid-display-state"},
        {409, j, R"({"message":"Display toggle failed"})", "server-error"},
        {409, j, R"({"message":"Keep awake stop failed"})", "server-error"},
        // Exact and case-sensitive.
        {418, j, R"({"message":"request body malformed"})", "request-failed"},
        {418, j, R"({"message":"Failed"})", "request-failed"},
        // A plain-text body is the message.
        {400, t, "nothing we know", "bad-request"},
        {418, t, "Too many cooks", "rate-limit"},
        // A JSON body that is not an object has neither message nor code.
        {418, j, R"(["Too many"])", "request-failed"},
        {401, j, R"("Too many")", "unpaired"},
        // A body declared as JSON that does not parse stays text.
        {418, j, "Too many {", "rate-limit"},
        {502, j, R"({"message":7})", "request-failed"},
    };
    for (const ClassifyCase& c : cases) {
        // The body names the failing row in the output; EXPECT_EQ lets the remaining rows run
        // after a failure.
        SCOPED_TRACE(c.body.toStdString());
        EXPECT_EQ(classifyRequestError(answered(c.status, c.contentType, c.body)).toStdString(), c.word);
    }
}

TEST(ClassifyRequestError, FailuresWithoutAnswer) {
    using K = PeerRequestFailureKind;
    // The text "x" matches no known message, so the word has to come from the kind alone.
    for (K kind : {K::connectTimedOut, K::sendTimedOut, K::receiveTimedOut, K::connectionFailed}) {
        EXPECT_EQ(classifyRequestError(PeerRequestFailure(kind, QStringLiteral("x"))),
                  QStringLiteral("network-error"));
    }
    EXPECT_EQ(
        classifyRequestError(PeerRequestFailure(K::otherFailure, QStringLiteral("refused"), false, true)),
        QStringLiteral("request-failed"));
    // An exception of another type carries neither kind nor status, which leaves the general word.
    EXPECT_EQ(classifyRequestError(std::runtime_error("boom")), QStringLiteral("request-failed"));
    // An exception_ptr hides the type it holds. Getting "network-error" proves that the
    // PeerRequestFailure inside is still recognised; handled as a plain exception it would give
    // "request-failed", as just above.
    EXPECT_EQ(classifyRequestError(
                  std::make_exception_ptr(PeerRequestFailure(K::receiveTimedOut, QStringLiteral("x")))),
              QStringLiteral("network-error"));
}

// An answer is shown as "[status]" or "[status/code]" followed by its message, or by the body when
// there is no usable message. Anything without an answer is shown as its own text, with no prefix.
TEST(FormatRequestError, AnswersAndOwnTexts) {
    EXPECT_EQ(formatRequestError(
                  jsonError(409, R"({"message":"Invalid keep-awake state","code":"invalid-state"})")),
              QStringLiteral("[409/invalid-state] Invalid keep-awake state"));
    EXPECT_EQ(formatRequestError(jsonError(403, R"({"message":"No permission for sleep"})")),
              QStringLiteral("[403] No permission for sleep"));
    // The code 5 is not text, so it stays out of the brackets and is seen only as part of the
    // body.
    EXPECT_EQ(formatRequestError(jsonError(400, R"({"code":5})")), QStringLiteral("[400] {\"code\":5}"));
    // A null message counts as missing, yet the text code beside it is still used in the prefix.
    EXPECT_EQ(formatRequestError(jsonError(400, R"({"message":null,"code":"x"})")),
              QStringLiteral("[400/x] {\"message\":null,\"code\":\"x\"}"));
    // A numeric message is turned into text here, unlike null, which falls back to the body.
    EXPECT_EQ(formatRequestError(jsonError(500, R"({"message":12})")), QStringLiteral("[500] 12"));
    EXPECT_EQ(formatRequestError(jsonError(500, R"([1,2])")), QStringLiteral("[500] [1,2]"));
    EXPECT_EQ(formatRequestError(answered(404, "text/plain", "Route not found")),
              QStringLiteral("[404] Route not found"));
    EXPECT_EQ(
        formatRequestError(PeerRequestFailure(PeerRequestFailureKind::connectTimedOut,
                                              QStringLiteral("Connecting to 10.0.0.5:41285 timed out"))),
        QStringLiteral("Connecting to 10.0.0.5:41285 timed out"));
    EXPECT_EQ(formatRequestError(std::invalid_argument("Wake must be sent with wakeFavorite")),
              QStringLiteral("Wake must be sent with wakeFavorite"));
}

// A peer decides how long its answer is: the detail that goes to the network log, the console
// and a toast must never carry a whole body.
TEST(FormatRequestError, APeersLongBodyIsCut) {
    const QByteArray big(1024 * 1024, 'x');
    // 😀 is two UTF-16 units; one sits across the cut.
    const QByteArray emoji = QByteArray(int(kMaxErrorDetailCharacters) - 2, 'y') + "\xf0\x9f\x98\x80tail";
    // The rows reach the detail by different routes: plain text, a JSON message, and a whole JSON
    // body standing in for a missing message. For the last row, with a limit of N, the y's fill
    // units 0 to N-3, the emoji takes N-2 and N-1, and "tail" brings the text to N+4, so it must
    // be shortened.
    const struct {
        const char* name;
        PeerRequestFailure failure;
        QString startsWith;
    } cases[] = {
        {"text body", answered(500, "text/plain", big), QStringLiteral("[500] xxx")},
        {"JSON message", jsonError(409, R"({"code":"c","message":")" + big + R"("})"),
         QStringLiteral("[409/c] xxx")},
        {"JSON without message", jsonError(400, R"({"pad":")" + big + R"("})"),
         QStringLiteral("[400] {\"pad\"")},
        {"surrogate pair at the cut", answered(500, "text/plain", emoji), QStringLiteral("[500] yyy")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString detail = formatRequestError(c.failure);
        EXPECT_TRUE(detail.startsWith(c.startsWith)) << detail.left(40).toStdString();
        // The 16 extra units leave room for the prefix and the ellipsis: "[409/c] " takes 8 and
        // the ellipsis 1, so 9 at most in these rows.
        EXPECT_LE(detail.size(), kMaxErrorDetailCharacters + 16);
        // U+2026 is a single UTF-16 unit, so the unit before it, at size() - 2, is the last one
        // kept from the peer's text.
        EXPECT_TRUE(detail.endsWith(QChar(0x2026)));
        EXPECT_FALSE(detail.at(detail.size() - 2).isHighSurrogate()) << "a pair is never split";
    }
    // A short answer is shown whole, and the word is still found in a long message.
    EXPECT_EQ(formatRequestError(answered(404, "text/plain", "Route not found")),
              QStringLiteral("[404] Route not found"));
    EXPECT_EQ(classifyRequestError(answered(429, "text/plain", "Too many " + big)),
              QStringLiteral("rate-limit"));
}

} // namespace
