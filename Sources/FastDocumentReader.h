#pragma once

// A quicker way through the data document for the common case. It accepts a
// document only when Qt's reader (SaveData::decodeWithQt) would accept it
// with the very same result; anything else (a parse error, a duplicate or
// null where a value is needed, a number Qt might read differently) gives
// nothing, and the caller asks Qt's reader, which has the final word.

#include "AppState.h"

#include <QByteArray>

#include <optional>

namespace FastDocumentReader {

std::optional<SaveData> read(const QByteArray &json);

} // namespace FastDocumentReader
