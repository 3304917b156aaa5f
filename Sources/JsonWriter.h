#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QUuid>

#include <cstring>

// A compact JSON writer that appends straight to a byte array. The data
// document is rewritten after every change, so this is many times faster than
// building a QJsonDocument first. Numbers use the shortest form that reads
// back to the same double.
class JsonWriter {
public:
    // Appends to `out`; the text is complete once the writer is destroyed.
    explicit JsonWriter(QByteArray &out);
    ~JsonWriter();
    JsonWriter(const JsonWriter &) = delete;
    JsonWriter &operator=(const JsonWriter &) = delete;

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The key of the next value in the current object.
    void key(QLatin1StringView name);

    void value(double number);
    void value(bool flag);
    void value(const QString &text);
    // ASCII text that needs no escaping, such as raw values.
    void value(QLatin1StringView text);
    void value(const QUuid &id); // upper-case canonical form
    // Text that is already UTF-8 (such as another JSON document), as a string.
    void utf8Value(QByteArrayView text);

    template <class T>
    void field(QLatin1StringView name, const T &v)
    {
        key(name);
        value(v);
    }

private:
    void separate();
    // Room for n more bytes at m_cursor.
    char *reserve(qsizetype n)
    {
        if (m_end - m_cursor < n)
            grow(n);
        return m_cursor;
    }
    void grow(qsizetype n);
    static char *escapeAscii(char c, char *p);
    void put(char c)
    {
        *reserve(1) = c;
        ++m_cursor;
    }
    void put(const char *text, qsizetype n)
    {
        std::memcpy(reserve(n), text, size_t(n));
        m_cursor += n;
    }

    // The array is kept at its capacity while writing and cut to the
    // written length at the end: appending byte by byte through QByteArray
    // would cost more than the whole file write.
    QByteArray &m_out;
    char *m_cursor = nullptr;
    char *m_end = nullptr;
    bool m_first = true;
    bool m_afterKey = false;
};
