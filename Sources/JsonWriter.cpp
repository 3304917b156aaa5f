/*
 * Writes JSON text straight into a caller's QByteArray through a raw cursor. The constructor
 * enlarges the array and points m_cursor past its existing bytes. Every writer reserves room and
 * advances the cursor, and the destructor cuts the array back to what was written. separate()
 * picks the comma before each element from m_first (nothing yet in the current container) and
 * m_afterKey (a key was just written), so begin, key, value and end calls must come in JSON order.
 */
#include "JsonWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {
constexpr char hexDigits[] = "0123456789abcdef";
constexpr char upperHexDigits[] = "0123456789ABCDEF";
} // namespace

// Existing content is kept: writing starts at its old end. At least 1024 spare bytes are added, or
// more when the capacity already allows it, so small records never need grow().
JsonWriter::JsonWriter(QByteArray &out)
    : m_out(out)
{
    const qsizetype used = m_out.size();
    m_out.resize(std::max<qsizetype>(used + 1024, m_out.capacity()));
    m_cursor = m_out.data() + used;
    m_end = m_out.data() + m_out.size();
}

JsonWriter::~JsonWriter()
{
    // The bytes between the cursor and the array's end are scratch space, and until this cut the
    // array holds them too, so its contents are only usable once the writer is gone.
    m_out.truncate(m_cursor - m_out.data());
}

void JsonWriter::grow(qsizetype n)
{
    // Resizing can move the buffer, so the cursor is rebuilt from its offset. Doubling keeps
    // repeated growth cheap, and the extra n + 1024 covers large requests: with size 2048, 100
    // bytes used and n = 5000, the array becomes max(4096, 6124) = 6124 bytes.
    const qsizetype used = m_cursor - m_out.data();
    m_out.resize(std::max(m_out.size() * 2, used + n + 1024));
    m_cursor = m_out.data() + used;
    m_end = m_out.data() + m_out.size();
}

void JsonWriter::separate()
{
    // A value right after its key gets no comma; it only clears the key flag, because key()
    // already handled m_first.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_first)
        put(',');
    m_first = false;
}

void JsonWriter::beginObject()
{
    separate();
    put('{');
    // The new container is empty, so its first element gets no comma.
    m_first = true;
}

void JsonWriter::endObject()
{
    put('}');
    // The closed container is itself an element of its parent, so the parent's next element gets a
    // comma.
    m_first = false;
}

void JsonWriter::beginArray()
{
    separate();
    put('[');
    m_first = true;
}

void JsonWriter::endArray()
{
    put(']');
    m_first = false;
}

void JsonWriter::key(QLatin1StringView name)
{
    separate();
    // The name is copied byte for byte, so the room is its length plus two quotes and the colon.
    char *p = reserve(name.size() + 3);
    *p++ = '"';
    std::memcpy(p, name.data(), size_t(name.size()));
    p += name.size();
    *p++ = '"';
    *p++ = ':';
    m_cursor = p;
    m_afterKey = true;
}

void JsonWriter::value(double number)
{
    separate();
    // JSON has no NaN or infinity; writing one would make the whole document
    // unreadable on the next launch.
    if (!std::isfinite(number))
        number = 0;
    // std::to_chars without a format gives the shortest text that reads back to the same double;
    // 32 bytes exceeds the longest such form, such as -1.7976931348623157e+308 at 24 characters.
    char *p = reserve(32);
    m_cursor = std::to_chars(p, p + 32, number).ptr;
}

void JsonWriter::value(bool flag)
{
    separate();
    if (flag)
        put("true", 4);
    else
        put("false", 5);
}

void JsonWriter::value(QLatin1StringView text)
{
    separate();
    char *p = reserve(text.size() + 2);
    *p++ = '"';
    std::memcpy(p, text.data(), size_t(text.size()));
    p += text.size();
    *p++ = '"';
    m_cursor = p;
}

void JsonWriter::value(const QUuid &id)
{
    separate();
    // The fields are laid out most significant byte first, giving the byte order of the textual
    // form.
    const uchar bytes[16] = {uchar(id.data1 >> 24), uchar(id.data1 >> 16), uchar(id.data1 >> 8), uchar(id.data1),
                             uchar(id.data2 >> 8),  uchar(id.data2),       uchar(id.data3 >> 8), uchar(id.data3),
                             id.data4[0],           id.data4[1],           id.data4[2],          id.data4[3],
                             id.data4[4],           id.data4[5],           id.data4[6],          id.data4[7]};
    // 38 bytes are 32 hex digits, 4 dashes and 2 quotes; dashes before bytes 4, 6, 8 and 10 give
    // the 8-4-4-4-12 groups.
    char *p = reserve(38);
    *p++ = '"';
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *p++ = '-';
        *p++ = upperHexDigits[bytes[i] >> 4];
        *p++ = upperHexDigits[bytes[i] & 15];
    }
    *p++ = '"';
    m_cursor = p;
}

char *JsonWriter::escapeAscii(char c, char *p)
{
    if (uchar(c) >= 0x20 && c != '"' && c != '\\') {
        *p++ = c;
        return p;
    }
    *p++ = '\\';
    switch (c) {
    case '"': *p++ = '"'; break;
    case '\\': *p++ = '\\'; break;
    case '\n': *p++ = 'n'; break;
    case '\r': *p++ = 'r'; break;
    case '\t': *p++ = 't'; break;
    default:
        *p++ = 'u';
        *p++ = '0';
        *p++ = '0';
        *p++ = hexDigits[uchar(c) >> 4];
        *p++ = hexDigits[uchar(c) & 15];
    }
    return p;
}

void JsonWriter::utf8Value(QByteArrayView text)
{
    separate();
    // Six bytes per input byte covers the worst case of every byte being a control character.
    char *p = reserve(text.size() * 6 + 2);
    *p++ = '"';
    for (char c : text) {
        if (uchar(c) >= 0x80)
            *p++ = c; // part of a multi-byte sequence: copied as it is
        else
            p = escapeAscii(c, p);
    }
    *p++ = '"';
    m_cursor = p;
}

void JsonWriter::value(const QString &text)
{
    separate();
    // At most 6 bytes per UTF-16 unit (\u00XX), plus the quotes.
    char *p = reserve(text.size() * 6 + 2);
    *p++ = '"';
    // constData(): utf16() would copy literals to add a terminator.
    const char16_t *s = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *end = s + text.size();
    for (; s < end; ++s) {
        char32_t c = *s;
        if (c < 0x80) {
            p = escapeAscii(char(c), p);
            continue;
        }
        // A high surrogate followed by a low one is combined: D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600, and the low unit is skipped.
        if (c >= 0xD800 && c <= 0xDBFF && s + 1 < end && s[1] >= 0xDC00 && s[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[1] - 0xDC00);
            ++s;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // This covers a high surrogate at the end or before a non-low unit, and any low
            // surrogate; U+FFFD then takes the three-byte form.
            c = 0xFFFD; // a lone surrogate has no UTF-8 form
        }
        // The byte count follows the code point's range. Values reaching here are at least 0x80,
        // so two bytes cover up to 0x7FF, three up to 0xFFFF, and four the rest.
        if (c < 0x800) {
            *p++ = char(0xC0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *p++ = char(0xE0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
            *p++ = char(0x80 | (c & 0x3F));
        } else {
            *p++ = char(0xF0 | (c >> 18));
            *p++ = char(0x80 | ((c >> 12) & 0x3F));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
            *p++ = char(0x80 | (c & 0x3F));
        }
    }
    *p++ = '"';
    m_cursor = p;
}
