/*
 * Checks that the fast document reader agrees with the Qt-based decoder on three kinds of input:
 * documents built in code and encoded the way the app saves them, hand-written edge cases, and
 * thousands of randomly mutated copies of an encoded sample. Every comparison goes through
 * expectSameAsQt. It requires that anything the fast reader accepts, Qt accepts too, with an equal
 * value and identical bytes when re-encoded. It also requires that SaveData::decode accepts
 * exactly the documents Qt accepts. The mutation run stops at its first failing input.
 */
#include "FastDocumentReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Varies the fields by wish index so that one document holds each optional shape a wish can take.
SaveData sample(int wishCount)
{
    SaveData data;
    data.hasOnboarded = true;
    data.customRockShape = CustomRockShape{{{0.25, 0.5}, {0.75, 0.125}, {0.5, 0.875}}};
    data.usesCustomRock = false;
    data.rockColor = RockColor::pink;
    data.rockExpression = RockExpression::scary;
    data.isIdleRockEnabled = false;
    data.idleRockScale = 1.25;
    for (int i = 0; i < wishCount; ++i) {
        // The text mixes a quote, a backslash, non-ASCII letters, an emoji and a newline to
        // exercise string escaping. The seed is the fractional part of i * 0.1, so i = 13 gives
        // about 0.3 and every seed stays in [0, 1).
        Wish wish{QUuid::createUuid(),           QStringLiteral("소원 \"%1\" \\ é 😀\n").arg(i),
                  Timestamp{786297600.125 + i},  std::nullopt,
                  i * 0.1 - std::floor(i * 0.1), std::nullopt};
        // Odd indices become drawings with two strokes. The second stroke is empty, and the first
        // holds a negative coordinate and a tiny 1e-7, which tests exponent forms.
        if (i % 2) {
            wish.text = Wish::drawingText;
            wish.drawingStrokes = QList<DrawingStroke>{{{{1.5, -2}, {0, 1e-7}}}, {}};
        }
        // Indices not divisible by 3 get a rock. Of those, the ones divisible by 4 also carry the
        // custom shape: i = 4 and 8 have it, while i = 1, 2 and 5 have a rock without one.
        if (i % 3)
            wish.rock = RockAppearance{TumboltCharacter::tomong, RockColor::blue, RockExpression::smile,
                                       i % 4 ? std::nullopt : data.customRockShape};
        data.wishes.append(wish);
    }
    return data;
}

// decode() must give exactly what Qt's reader gives, to the byte once
// written again; and whatever the fast reader accepts, Qt accepts the same.
void expectSameAsQt(const QByteArray &json)
{
    // Both readers parse the same bytes, so any difference comes from the reader and not the
    // input.
    const std::optional<SaveData> qt = SaveData::decodeWithQt(json);
    const std::optional<SaveData> fast = FastDocumentReader::read(json);
    // A rejection by the fast reader alone is not a failure here. Only its acceptances must match
    // Qt, and the decode check below covers the combined result.
    if (fast) {
        ASSERT_TRUE(qt) << "only the fast reader accepts: " << json.left(300).constData();
        EXPECT_EQ(*fast, *qt) << json.left(300).constData();
        // Comparing the re-encoded bytes as well as the values catches results that compare equal
        // but would be saved differently.
        EXPECT_EQ(fast->encoded(), qt->encoded()) << json.left(300).constData();
    }
    // decode must accept and reject exactly the same documents as Qt, whichever reader ends up
    // doing the work.
    const std::optional<SaveData> decoded = SaveData::decode(json);
    ASSERT_EQ(decoded.has_value(), qt.has_value()) << json.left(300).constData();
    if (qt) {
        EXPECT_EQ(decoded->encoded(), qt->encoded()) << json.left(300).constData();
    }
}

} // namespace

TEST(FastDocumentReader, ReadsWhatTheAppWritesWithoutAskingQt)
{
    // Counts 0, 1 and 12 give an empty wish list, a single wish, and 12 wishes. Since 12 is the
    // least common multiple of 2, 3 and 4, that covers every combination of the i % 2, i % 3 and i
    // % 4 branches in sample.
    for (int count : {0, 1, 12}) {
        const SaveData data = sample(count);
        // Compared against the source data itself, not only against Qt, so both readers being
        // wrong in the same way would still fail.
        const auto fast = FastDocumentReader::read(data.encoded());
        ASSERT_TRUE(fast) << count;
        EXPECT_EQ(*fast, data);
        EXPECT_EQ(fast->encoded(), data.encoded());
        expectSameAsQt(data.encoded());
    }
}

TEST(FastDocumentReader, TrickyDocumentsReadAsQtReadsThem)
{
    // A fixed, valid id keeps the identifier constant, so that only the fields under test vary
    // between documents.
    const QByteArray id = R"("id":"6f1d0e2a-3b4c-4d5e-8f60-718293a4b5c6")";
    const auto withWish = [&](const QByteArray &fields) {
        return R"({"hasOnboarded":true,"wishes":[{)" + id + "," + fields + "}]}";
    };
    // The bracket runs of 1022, 1023 and 1024 probe a nesting-depth boundary one step at a time,
    // and 5000 goes far past it. Both readers must accept or reject each of them alike.
    const QList<QByteArray> documents{
        // Numbers: signed zeros, integral doubles, exponents, underflow and
        // overflow, integers past 64 bits, forms only Qt accepts.
        withWish(R"("text":"t","createdAt":-0,"seed":-0.0)"),
        withWish(R"("text":"t","createdAt":1.0,"seed":1E-1)"),
        withWish(R"("text":"t","createdAt":1e-400,"seed":0.5)"),
        withWish(R"("text":"t","createdAt":5e-324,"seed":0.5)"),
        withWish(R"("text":"t","createdAt":2.2250738585072011e-308,"seed":0.5)"),
        withWish(R"("text":"t","createdAt":1,"seed":1e400)"),
        withWish(R"("text":"t","createdAt":123456789012345678901234,"seed":0.5)"),
        withWish(R"("text":"t","createdAt":18446744073709551615,"seed":9223372036854775807)"),
        withWish(R"("text":"t","createdAt":1.,"seed":0.5)"),
        withWish(R"("text":"t","createdAt":0e0,"seed":0.0)"),
        withWish(R"("text":"t","createdAt":1e300,"seed":0.5)"),
        // Strings: escapes, surrogates, control characters, bad UTF-8.
        withWish(R"("text":"\u00e9\ud83d\ude00\/\b\f\n\r\t\u0000","createdAt":1,"seed":0.5)"),
        withWish(R"("text":"\ud800","createdAt":1,"seed":0.5)"),
        withWish("\"text\":\"tab\there\x01\",\"createdAt\":1,\"seed\":0.5"),
        withWish("\"text\":\"\xed\xa0\x80\",\"createdAt\":1,\"seed\":0.5"),
        withWish("\"text\":\"\xc3\",\"createdAt\":1,\"seed\":0.5"),
        withWish(
            R"("text":"t","createdAt":1,"seed":0.5,"\u0072ock":{"character":"tomong","color":"red","expression":"none"})"),
        // Keys: duplicates, nulls, unknown keys, wrong types.
        withWish(R"("text":"a","text":"b","createdAt":1,"seed":0.5)"),
        withWish(R"("text":"t","createdAt":1,"seed":0.5,"rock":null,"drawingStrokes":null,"extra":[1,{"x":2}])"),
        withWish(R"("text":"t","createdAt":1,"seed":0.5,"drawingStrokes":[{"points":[{"x":1,"y":2,"x":3}]}])"),
        withWish(R"("text":"t","createdAt":1,"seed":0.5,"drawingStrokes":[{"points":null}])"),
        withWish(R"("text":"t","createdAt":null,"seed":0.5)"),
        withWish(R"("text":"t","createdAt":"1","seed":0.5)"),
        withWish(
            R"("text":"t","createdAt":1,"seed":0.5,"rock":{"character":"tomong","color":"red","expression":"none","customShape":null})"),
        withWish(
            R"("text":"t","createdAt":1,"seed":0.5,"rock":{"character":"tomong","color":"red","expression":"none","customShape":{"points":[]}})"),
        R"({"hasOnboarded":true,"hasOnboarded":false,"wishes":[]})",
        R"({"hasOnboarded":true,"wishes":[],"rockColor":"purple","rockColor":"red"})",
        R"({"hasOnboarded":true,"wishes":[],"selectedCharacter":null,"customRockShape":null,"usesCustomRock":null})",
        R"({"hasOnboarded":true,"wishes":[],"idleRockScale":-0,"rockExpression":"grin"})",
        R"({"hasOnboarded":true,"wishes":[],"idleRockScale":1e-400})",
        R"({"hasOnboarded":true,"wishes":[],"selectedCharacter":7})",
        // The document as a whole: byte order mark, whitespace, trailing
        // bytes, a NUL, nesting, other top-level values.
        "\xef\xbb\xbf{\"hasOnboarded\":true,\"wishes\":[]}",
        " \t\r\n{\"hasOnboarded\" : true , \"wishes\" : [ ] }\n ",
        R"({"hasOnboarded":true,"wishes":[]} x)",
        QByteArray(R"({"hasOnboarded":true,"wishes":[]})") + '\0',
        R"({"hasOnboarded":true,"wishes":[],"deep":[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]})",
        R"({"hasOnboarded":true,"wishes":[],"deep":)" + QByteArray(5000, '[') + QByteArray(5000, ']') + "}",
        R"({"hasOnboarded":true,"wishes":[],"deep":)" + QByteArray(1022, '[') + QByteArray(1022, ']') + "}",
        R"({"hasOnboarded":true,"wishes":[],"deep":)" + QByteArray(1023, '[') + QByteArray(1023, ']') + "}",
        R"({"hasOnboarded":true,"wishes":[],"deep":)" + QByteArray(1024, '[') + QByteArray(1024, ']') + "}",
        R"([{"hasOnboarded":true,"wishes":[]}])",
        R"({"hasOnboarded":true,"wishes":[],})",
        "",
    };
    // The empty document at the end of the list must be rejected by both readers alike.
    for (const QByteArray &json : documents)
        expectSameAsQt(json);
}

// Mutations of a real document: bytes changed, removed and repeated, and
// tokens swapped for ones the two parsers might read differently.
TEST(FastDocumentReader, MutatedDocumentsReadAsQtReadsThem)
{
    // Six wishes include text and drawing wishes, and rocks with and without a custom shape (i =
    // 4).
    const QByteArray base = sample(6).encoded();
    // The tokens mix valid numbers, literals and strings with malformed pieces such as a lone
    // minus sign, a bad escape, a 0xff byte and a NUL.
    const QList<QByteArray> tokens{"-0",
                                   "0.0",
                                   "1e-400",
                                   "1E400",
                                   "5e-324",
                                   "1.",
                                   "01",
                                   "-",
                                   "1e",
                                   "null",
                                   "true",
                                   "false",
                                   "\"\\ud800\"",
                                   "\"\\x\"",
                                   "\"\x01\"",
                                   "\xff",
                                   "{}",
                                   "[]",
                                   ",",
                                   ":",
                                   "\"x\"",
                                   "\"y\"",
                                   "\"points\"",
                                   "\"rock\"",
                                   "\"seed\"",
                                   "}",
                                   "]",
                                   "\"\"",
                                   "1.5",
                                   "-2",
                                   "99999999999999999999",
                                   " ",
                                   "\"tomong\"",
                                   "\"blue\"",
                                   QByteArray(1, '\0')};
    // A fixed seed makes the same 4000 rounds run every time, so a failure reproduces.
    std::mt19937 random(20261213);
    for (int round = 0; round < 4000; ++round) {
        QByteArray json = base;
        // Each round applies 1 to 3 edits in sequence, each one to the bytes the previous edit
        // left.
        const int edits = 1 + int(random() % 3);
        for (int e = 0; e < edits; ++e) {
            // The encoded sample is far longer than the at most 15 bytes that three removals can
            // take out, so the size never reaches zero and the modulo stays defined.
            const qsizetype at = qsizetype(random() % quint32(json.size()));
            const qsizetype length = qsizetype(random() % 6);
            // Case 0 overwrites one byte, case 1 removes up to 5 bytes, case 2 inserts a copy of 4
            // to 9 bytes taken from elsewhere, case 3 swaps a value, and cases 4 and 5 replace up
            // to 5 bytes with a token.
            switch (random() % 6) {
            case 0: json[at] = char(random() % 256); break;
            case 3: {
                // A whole value after a colon.
                const qsizetype colon = json.indexOf(':', at);
                if (colon < 0)
                    break;
                qsizetype end = colon + 1;
                // The value ends at the next comma or closing bracket. An object value is
                // therefore cut at its first inner comma, which leaves unbalanced braces on
                // purpose.
                while (end < json.size() && json[end] != ',' && json[end] != '}' && json[end] != ']')
                    ++end;
                json.replace(colon + 1, end - colon - 1, tokens[qsizetype(random() % quint32(tokens.size()))]);
                break;
            }
            case 1: json.remove(at, length); break;
            // mid returns fewer bytes near the end of the document, so the inserted copy can be
            // shorter than 4 bytes.
            case 2: json.insert(at, json.mid(qsizetype(random() % quint32(json.size())), length + 4)); break;
            default: {
                const QByteArray &token = tokens[qsizetype(random() % quint32(tokens.size()))];
                json.replace(at, length, token);
                break;
            }
            }
        }
        expectSameAsQt(json);
        // Stopping at the first failing input keeps the output to one reproducible case instead of
        // thousands.
        if (testing::Test::HasFailure())
            return;
    }
}
