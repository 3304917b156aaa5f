/*
 * Checks JsonWriter by writing into a QByteArray and parsing the bytes back with QJsonDocument.
 * The documents are built from begin/end, key, field and value calls. The cases cover escaped and
 * non-ASCII strings, a lone surrogate, doubles including NaN and infinity, a UTF-8 document stored
 * as a string, and appending to bytes that are already there.
 */
#include "JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The writer lives in an inner block, so out is returned only after its destructor has run.
QByteArray write(auto &&body)
{
    QByteArray out;
    {
        JsonWriter json(out);
        body(json);
    }
    return out;
}

TEST(JsonWriter, TextReadsBackExactly)
{
    // Control characters such as bell and 0x1F must come out escaped. The null QString must read
    // back equal to `text`.
    const QString texts[] = {
        QStringLiteral("plain"),
        QStringLiteral("quote \" backslash \\ slash /"),
        QStringLiteral("line\nreturn\rtab\tbell\x07 nul-free \x1f end"),
        QStringLiteral("한글 소원 😵‍💫 🪨"),
        QString(),
    };
    for (const QString &text : texts) {
        const QByteArray bytes = write([&](JsonWriter &json) {
            json.beginArray();
            json.value(text);
            json.endArray();
        });
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << bytes.constData();
        EXPECT_EQ(doc.array().at(0).toString(), text);
    }
}

TEST(JsonWriter, LoneSurrogateStillGivesValidJson)
{
    // A high surrogate with no low half. The test expects it written as U+FFFD so that the output
    // still parses.
    const QString broken = QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b");
    const QByteArray bytes = write([&](JsonWriter &json) {
        json.beginArray();
        json.value(broken);
        json.endArray();
    });
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    ASSERT_TRUE(doc.isArray());
    EXPECT_EQ(doc.array().at(0).toString(), QStringLiteral("a\uFFFDb"));
}

TEST(JsonWriter, NumbersRoundTripAndNeverBreakTheDocument)
{
    const double numbers[] = {0,
                              -0.0,
                              1,
                              0.1,
                              1.0 / 3,
                              786297600.123456,
                              -63113904000.0,
                              1e-300,
                              std::numeric_limits<double>::max(),
                              std::nextafter(1.0, 2.0)};
    const QByteArray bytes = write([&](JsonWriter &json) {
        json.beginObject();
        json.key(QLatin1String("n"));
        json.beginArray();
        for (double n : numbers)
            json.value(n);
        // Non-finite values must still leave a parseable array. The NaN slot is expected to read
        // back as 0.
        json.value(std::numeric_limits<double>::quiet_NaN());
        json.value(std::numeric_limits<double>::infinity());
        json.endArray();
        json.field(QLatin1String("b"), true);
        json.field(QLatin1String("c"), false);
        json.endObject();
    });
    // −0.0 is written as -0, and whole numbers are written without a decimal point.
    EXPECT_TRUE(bytes.startsWith(R"({"n":[0,-0,1,0.1,)")) << bytes.constData();
    const QJsonObject o = QJsonDocument::fromJson(bytes).object();
    const QJsonArray array = o.value("n").toArray();
    ASSERT_EQ(array.size(), std::size(numbers) + 2);
    for (size_t i = 0; i < std::size(numbers); ++i)
        EXPECT_EQ(array.at(qsizetype(i)).toDouble(), numbers[i]) << i;
    EXPECT_EQ(array.at(qsizetype(std::size(numbers))).toDouble(), 0);
    EXPECT_EQ(o.value("b"), QJsonValue(true));
    EXPECT_EQ(o.value("c"), QJsonValue(false));
}

TEST(JsonWriter, Utf8TextIsWrittenAsOneString)
{
    // A JSON document kept inside another as a string, as stored queues are.
    const QByteArray inner = QStringLiteral(R"({"event":"소원 \"따옴표\"","n":[1,2]})").toUtf8() + "\n\x01";
    const QByteArray bytes = write([&](JsonWriter &json) {
        json.beginArray();
        json.utf8Value(inner);
        json.endArray();
    });
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    ASSERT_TRUE(doc.isArray()) << bytes.constData();
    EXPECT_EQ(doc.array().at(0).toString().toUtf8(), inner);
}

TEST(JsonWriter, AppendsToExistingBytesAndGrows)
{
    QByteArray out = "prefix:";
    {
        JsonWriter json(out);
        json.beginArray();
        // 5000 entries make the output grow well past its starting size while keeping the prefix
        // in front.
        for (int i = 0; i < 5000; ++i)
            json.value(QStringLiteral("소원 %1").arg(i));
        json.endArray();
    }
    ASSERT_TRUE(out.startsWith("prefix:["));
    // mid(7) skips "prefix:" so that only the array is parsed.
    const QJsonArray array = QJsonDocument::fromJson(out.mid(7)).array();
    ASSERT_EQ(array.size(), 5000);
    EXPECT_EQ(array.last().toString(), QStringLiteral("소원 4999"));
}

} // namespace
