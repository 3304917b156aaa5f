/*
 * Reads the data document into SaveData with simdjson, top-down from document() through each wish
 * to its points. Every check goes through need(), which throws Unsure. read() turns that, like a
 * parse failure, into nothing, so one doubtful value anywhere leaves the whole document to Qt's
 * reader.
 */
#include "FastDocumentReader.h"

#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

// Thrown on anything the fast path does not settle; never escapes read().
struct Unsure { };

// A failed check abandons the whole fast read rather than guessing at a value.
void need(bool condition)
{
    if (!condition)
        throw Unsure{};
}

// Qt keeps the last of duplicate keys; rather than copy that, a repeated
// known key is left to Qt.
template <std::size_t N>
struct Fields {
    const std::string_view (&names)[N];
    std::optional<element> values[N];

    explicit Fields(const std::string_view (&n)[N], object o)
        : names(n)
    {
        // Unknown keys are ignored. A known key seen a second time throws, so documents with
        // repeated keys are settled by Qt.
        for (const auto field : o) {
            for (std::size_t i = 0; i < N; ++i) {
                if (field.key == names[i]) {
                    need(!values[i]);
                    values[i] = field.value;
                    break;
                }
            }
        }
    }
    // Absent and null are the same to every optional key.
    std::optional<element> optional(std::size_t i) const
    {
        if (!values[i] || values[i]->is_null())
            return std::nullopt;
        return values[i];
    }
    element required(std::size_t i) const
    {
        // A missing key throws. A present null is returned as it is and then fails the type check
        // of whichever reader takes it.
        need(values[i].has_value());
        return *values[i];
    }
};

double number(element e)
{
    double d = 0;
    switch (e.type()) {
    // Integer literals are widened to double as they are. Booleans, strings, null and containers
    // fall to the default case and throw.
    case element_type::INT64: d = double(int64_t(e)); break;
    case element_type::UINT64: d = double(uint64_t(e)); break;
    case element_type::DOUBLE:
        d = double(e);
        // Qt refuses a non-zero literal that underflows where simdjson reads
        // 0, and stores -0.0 as the integer 0: zeros and subnormals go to Qt.
        need(std::isnormal(d));
        break;
    default: throw Unsure{};
    }
    return d;
}

bool boolean(element e)
{
    need(e.is_bool());
    return bool(e);
}

QString string(element e)
{
    need(e.is_string());
    const std::string_view s = e;
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

object objectOf(element e)
{
    need(e.is_object());
    return object(e);
}

DrawingPoint point(element e)
{
    static constexpr std::string_view names[] = {"x", "y"};
    const Fields f(names, objectOf(e));
    return {number(f.required(0)), number(f.required(1))};
}

QList<DrawingPoint> points(element e)
{
    static constexpr std::string_view names[] = {"points"};
    const Fields f(names, objectOf(e));
    const element list = f.required(0);
    need(list.is_array());
    const simdjson::dom::array array(list);
    QList<DrawingPoint> out;
    out.reserve(qsizetype(array.size()));
    for (const element p : array)
        out.append(point(p));
    return out;
}

template <class E>
E enumValue(element e)
{
    // An unknown raw value throws here, unlike the top-level colour and expression, which fall
    // back to defaults.
    const auto value = fromRawValue<E>(string(e));
    need(value.has_value());
    return *value;
}

RockAppearance appearance(element e)
{
    static constexpr std::string_view names[] = {"character", "color", "expression", "customShape"};
    const Fields f(names, objectOf(e));
    RockAppearance look{enumValue<TumboltCharacter>(f.required(0)), enumValue<RockColor>(f.required(1)),
                        enumValue<RockExpression>(f.required(2)), std::nullopt};
    // An absent or null customShape leaves the rock without a shape. Any other value must be an
    // object holding a points array.
    if (const auto shape = f.optional(3))
        look.customShape = CustomRockShape{points(*shape)};
    return look;
}

Wish wish(element e)
{
    static constexpr std::string_view names[] = {"id", "text", "createdAt", "seed", "drawingStrokes", "rock"};
    const Fields f(names, objectOf(e));
    // An id that parseCanonicalUuid rejects sends the whole document to Qt.
    const auto id = parseCanonicalUuid(string(f.required(0)));
    need(id.has_value());
    const Timestamp created{number(f.required(2))};
    // The instant must pass both number() and isRepresentable(), otherwise the wish is left to Qt.
    need(created.isRepresentable());
    Wish out{*id, string(f.required(1)), created, std::nullopt, number(f.required(3)), std::nullopt};
    // An absent or null drawingStrokes gives a text wish. An empty array still gives an empty
    // stroke list rather than nothing.
    if (const auto strokes = f.optional(4)) {
        need(strokes->is_array());
        const simdjson::dom::array array(*strokes);
        QList<DrawingStroke> list;
        list.reserve(qsizetype(array.size()));
        for (const element stroke : array)
            list.append(DrawingStroke{points(stroke)});
        out.drawingStrokes = std::move(list);
    }
    if (const auto rock = f.optional(5))
        out.rock = appearance(*rock);
    return out;
}

SaveData document(element root)
{
    static constexpr std::string_view names[] = {
        "hasOnboarded", "wishes",         "selectedCharacter", "customRockShape",          "usesCustomRock",
        "rockColor",    "rockExpression", "isIdleRockEnabled", "isVisibleInScreenCapture", "idleRockScale"};
    const Fields f(names, objectOf(root));
    SaveData data;
    // hasOnboarded and wishes are the only required top-level keys. Every other setting keeps its
    // SaveData default when it is absent or null.
    data.hasOnboarded = boolean(f.required(0));
    const element wishes = f.required(1);
    need(wishes.is_array());
    const simdjson::dom::array array(wishes);
    data.wishes.reserve(qsizetype(array.size()));
    for (const element w : array)
        data.wishes.append(wish(w));
    if (const auto character = f.optional(2))
        need(character->is_string());
    if (const auto shape = f.optional(3))
        data.customRockShape = CustomRockShape{points(*shape)};
    // Without an explicit flag, a stored shape switches the custom rock on: customRockShape with
    // no usesCustomRock reads as true.
    data.usesCustomRock = f.optional(4) ? boolean(*f.optional(4)) : data.customRockShape.has_value();
    if (const auto color = f.optional(5))
        data.rockColor = fromRawValue<RockColor>(string(*color)).value_or(RockColor::original);
    if (const auto expression = f.optional(6))
        data.rockExpression = fromRawValue<RockExpression>(string(*expression)).value_or(RockExpression::none);
    if (const auto idle = f.optional(7))
        data.isIdleRockEnabled = boolean(*idle);
    if (const auto visible = f.optional(8))
        data.isVisibleInScreenCapture = boolean(*visible);
    // Out-of-range scales are clamped: 2.0 reads as 1.5 and 0.2 as 0.5.
    if (const auto scale = f.optional(9))
        data.idleRockScale = std::clamp(number(*scale), 0.5, 1.5);
    return data;
}

} // namespace

std::optional<SaveData> FastDocumentReader::read(const QByteArray &json)
{
    // A parser per call: its buffers (several times the document) go as soon
    // as the document is read instead of staying for the whole session.
    simdjson::dom::parser parser;
    element root;
    // Malformed JSON gives nothing before any field is looked at.
    if (parser.parse(json.constData(), size_t(json.size())).get(root) != simdjson::SUCCESS)
        return std::nullopt;
    try {
        // The helpers throw Unsure from any depth. Catching it here turns one doubtful value into
        // nothing for the whole document.
        return document(root);
    } catch (const Unsure &) {
        return std::nullopt;
    }
}
