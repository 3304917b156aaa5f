/*
 * Keeps the app's saved state (the onboarding flag, the wishes, the rock's look and the idle-rock
 * settings) in one SaveData value and writes it to data.json through a DocumentWriter that is
 * created on first use. SaveData::encoded writes the JSON. decode tries FastDocumentReader first
 * and falls back to a QJsonDocument parse that rejects any key of the wrong type. Every saved
 * setter goes through assignSaved, which stores the value, calls persist and emits the change
 * signal. persist does nothing while m_isLoading is set or after an unreadable document could not
 * be moved aside. Save results carry a generation, and only newer ones can change m_saveFailure.
 * The wish helpers build a new list and pass it to setWishes, and the analytics methods report
 * counts from the same data.
 */
#include "AppState.h"

#include "Analytics.h"
#include "Clock.h"
#include "DocumentWriter.h"
#include "FastDocumentReader.h"
#include "Platform/AppDirectories.h"
#include "Platform/AtomicFile.h"
#include "Platform/Console.h"
#include "Platform/DocumentFile.h"
#include "RockPile.h"
#include "TowerWeek.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>

// MARK: The data document

QByteArray SaveData::encoded() const
{
    QByteArray out;
    // This is only a capacity hint: 256 bytes for the fixed fields plus about 200 per wish, so 10
    // wishes reserve 2256 bytes, and the array grows past that when needed.
    out.reserve(256 + wishes.size() * 200);
    JsonWriter json(out);
    json.beginObject();
    json.field(QLatin1String("hasOnboarded"), hasOnboarded);
    json.key(QLatin1String("wishes"));
    json.beginArray();
    for (const Wish &wish : wishes)
        wish.write(json);
    json.endArray();
    // The character is always written as tomong's raw value, whatever selectedCharacter holds.
    // Decoding only checks that it is a string.
    json.field(QLatin1String("selectedCharacter"), rawValue(TumboltCharacter::tomong));
    // The shape is written only when one is stored. A missing key decodes as no shape.
    if (customRockShape) {
        json.key(QLatin1String("customRockShape"));
        customRockShape->write(json);
    }
    // usesCustomRock is always written, so decoding never falls back to its has-a-shape default
    // for a document written here.
    json.field(QLatin1String("usesCustomRock"), usesCustomRock);
    json.field(QLatin1String("rockColor"), rawValue(rockColor));
    json.field(QLatin1String("rockExpression"), rawValue(rockExpression));
    json.field(QLatin1String("isIdleRockEnabled"), isIdleRockEnabled);
    json.field(QLatin1String("idleRockScale"), idleRockScale);
    json.field(QLatin1String("isVisibleInScreenCapture"), isVisibleInScreenCapture);
    json.endObject();
    return out;
}

namespace {
// An optional top-level key: absent (or null) gives nothing; present with the
// wrong JSON type makes the document unreadable.
enum class Key { absent, present, wrongType };

// Writes *out only on a present result, so the caller's value is meaningful only after
// Key::present.
Key optionalKey(const QJsonObject &o, QLatin1StringView key, QJsonValue::Type type, QJsonValue *out)
{
    const auto it = o.constFind(key);
    if (it == o.constEnd() || it->isNull())
        return Key::absent;
    if (it->type() != type)
        return Key::wrongType;
    *out = *it;
    return Key::present;
}
} // namespace

std::optional<SaveData> SaveData::decode(const QByteArray &json)
{
    // Anything the fast reader gives up on still gets the strict Qt parse below. Only that parse
    // decides that a document is unreadable.
    if (auto data = FastDocumentReader::read(json))
        return data;
    return decodeWithQt(json);
}

std::optional<SaveData> SaveData::decodeWithQt(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A parse error, or a top level that is an array or a scalar, gives nothing, and load then
    // treats the file as unreadable.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();

    SaveData data;
    const QJsonValue onboarded = o.value(QLatin1String("hasOnboarded"));
    const QJsonValue wishes = o.value(QLatin1String("wishes"));
    // These two keys are required. Missing either one rejects the document, unlike the optional
    // keys below.
    if (!onboarded.isBool() || !wishes.isArray())
        return std::nullopt;
    data.hasOnboarded = onboarded.toBool();
    const QJsonArray wishArray = wishes.toArray();
    data.wishes.reserve(wishArray.size());
    for (const QJsonValue &value : wishArray) {
        auto wish = Wish::fromJson(value);
        // One bad wish rejects the whole document, so load moves the file aside instead of later
        // saving a shorter list over it.
        if (!wish)
            return std::nullopt;
        data.wishes.append(std::move(*wish));
    }

    // Reused for every optional key below. It is read only after Key::present has filled it.
    QJsonValue v;
    // There is one character: the stored value only has to be a string.
    if (optionalKey(o, QLatin1String("selectedCharacter"), QJsonValue::String, &v) == Key::wrongType)
        return std::nullopt;

    // A shape object that CustomRockShape cannot parse rejects the document just as a wrong type
    // does.
    switch (optionalKey(o, QLatin1String("customRockShape"), QJsonValue::Object, &v)) {
    case Key::wrongType: return std::nullopt;
    case Key::present:
        data.customRockShape = CustomRockShape::fromJson(v);
        if (!data.customRockShape)
            return std::nullopt;
        break;
    case Key::absent: break;
    }

    switch (optionalKey(o, QLatin1String("usesCustomRock"), QJsonValue::Bool, &v)) {
    case Key::wrongType: return std::nullopt;
    case Key::present: data.usesCustomRock = v.toBool(); break;
    // Without the flag, a stored shape means it is in use: a document with a shape but no
    // usesCustomRock loads with usesCustomRock true.
    case Key::absent: data.usesCustomRock = data.customRockShape.has_value(); break;
    }

    switch (optionalKey(o, QLatin1String("rockColor"), QJsonValue::String, &v)) {
    case Key::wrongType: return std::nullopt;
    // An unknown color name is not an error; it loads as RockColor::original. The expression below
    // likewise falls back to none.
    case Key::present: data.rockColor = fromRawValue<RockColor>(v.toString()).value_or(RockColor::original); break;
    case Key::absent: break;
    }

    switch (optionalKey(o, QLatin1String("rockExpression"), QJsonValue::String, &v)) {
    case Key::wrongType: return std::nullopt;
    case Key::present:
        data.rockExpression = fromRawValue<RockExpression>(v.toString()).value_or(RockExpression::none);
        break;
    case Key::absent: break;
    }

    // Both optional flags share one switch through pointers into data. An absent key keeps
    // SaveData's default.
    for (auto [key, field] : {std::pair{QLatin1String("isIdleRockEnabled"), &data.isIdleRockEnabled},
                              std::pair{QLatin1String("isVisibleInScreenCapture"), &data.isVisibleInScreenCapture}}) {
        switch (optionalKey(o, key, QJsonValue::Bool, &v)) {
        case Key::wrongType: return std::nullopt;
        case Key::present: *field = v.toBool(); break;
        case Key::absent: break;
        }
    }

    // Qt reports every JSON number as Double, so a stored 1 is accepted here too.
    switch (optionalKey(o, QLatin1String("idleRockScale"), QJsonValue::Double, &v)) {
    case Key::wrongType: return std::nullopt;
    // Out-of-range scales are clamped rather than rejected: 2.0 loads as 1.5 and 0.1 as 0.5.
    case Key::present: data.idleRockScale = std::clamp(v.toDouble(), 0.5, 1.5); break;
    case Key::absent: break;
    }
    return data;
}

// MARK: Creation and location

AppState::AppState(QObject *parent)
    : QObject(parent)
    , m_fileURL(storeURL())
{
    // The document is read during construction, with persisting held off, so loading itself never
    // writes the file back.
    load();
}

// The writer finishes what is queued before it goes: the last change
// reaches the disk.
AppState::~AppState() = default;

AppState::AppState(bool previewOnboarded, QList<Wish> previewWishes, TumboltCharacter previewCharacter,
                   std::optional<CustomRockShape> previewCustomShape, std::optional<bool> previewUsesCustomRock,
                   RockColor previewColor, RockExpression previewExpression, bool previewIdleRockEnabled,
                   double previewIdleRockScale, bool previewVisibleInScreenCapture, QObject *parent)
    : QObject(parent)
    , m_fileURL(AppDirectories::temporary() + QStringLiteral("/tumbolt-preview.json"))
{
    // The setters run with m_isLoading set, so none of them queues a save. Changes after
    // construction are saved, to the temporary preview file.
    m_isLoading = true;
    // Mirrors decode: without an explicit flag, the rock is custom exactly when a shape was given.
    const bool usesCustom = previewUsesCustomRock.value_or(previewCustomShape.has_value());
    setHasOnboarded(previewOnboarded);
    setWishes(std::move(previewWishes));
    setSelectedCharacter(previewCharacter);
    setCustomRockShape(std::move(previewCustomShape));
    setUsesCustomRock(usesCustom);
    setRockColor(previewColor);
    setRockExpression(previewExpression);
    setIdleRockEnabled(previewIdleRockEnabled);
    setIdleRockScale(previewIdleRockScale);
    setVisibleInScreenCapture(previewVisibleInScreenCapture);
    m_isLoading = false;
}

QString AppState::storeURL()
{
    return AppDirectories::dataFolder() + QStringLiteral("/data.json");
}

bool AppState::reset()
{
    const QString path = storeURL();
    // QFileInfo::exists follows symlinks, so a dangling link reports false. The isSymLink check
    // lets such a link still be removed. false means nothing was there at all.
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
        return false;
    QFile file(path);
    // The Qt error text travels in the exception for the caller to print.
    if (!file.remove())
        throw ResetFailure(file.errorString());
    return true;
}

// MARK: Loading and saving

// Messages for a terminal; the panel shows its own line for a failed save.
using Console::report;

void AppState::load()
{
    // Held for the whole load, so every setter below emits its signal but persist returns early.
    m_isLoading = true;
    // Copies a killed save left behind would bring deleted wishes back.
    AtomicFile::removeLeftovers(m_fileURL);
    // The read is capped at maxDocumentBytes. Only Kind::read carries bytes to decode; the other
    // kinds leave data empty.
    DocumentFile::Contents contents = DocumentFile::read(m_fileURL, maxDocumentBytes);
    std::optional<SaveData> data;
    if (contents.kind == DocumentFile::Contents::Kind::read)
        data = SaveData::decode(contents.bytes);
    // The raw bytes are released at once; the decoded SaveData holds everything needed from them.
    contents.bytes = QByteArray();
    // Anything there that cannot be read or understood (a damaged document,
    // a FIFO, a folder, a huge file) is moved aside, never overwritten by
    // the next change.
    if (!data) {
        // A missing file is a first start: nothing to move, and the defaults stay.
        if (contents.kind != DocumentFile::Contents::Kind::missing)
            setAsideUnreadable();
    } else {
        setHasOnboarded(data->hasOnboarded);
        setWishes(std::move(data->wishes));
        setCustomRockShape(std::move(data->customRockShape));
        setIdleRockEnabled(data->isIdleRockEnabled);
        setIdleRockScale(data->idleRockScale);
        setVisibleInScreenCapture(data->isVisibleInScreenCapture);
        setSelectedCharacter(data->selectedCharacter);
        setRockColor(data->rockColor);
        setRockExpression(data->rockExpression);
        setUsesCustomRock(data->usesCustomRock);
    }
    // Cleared only after every field is in place, so the first save comes from the next change.
    m_isLoading = false;
}

void AppState::setAsideUnreadable()
{
    // The stamp is local time in Clock's time zone, formatted as yyyyMMdd-HHmmss, which makes the
    // set-aside copies of different seconds distinct.
    const QString stamp = Clock::now().toTimeZone(Clock::timeZone()).toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString target =
        QFileInfo(m_fileURL).absolutePath() + QStringLiteral("/data-unreadable-") + stamp + QStringLiteral(".json");
    // An earlier copy of that name is never replaced either.
    if (DocumentFile::setAside(m_fileURL, target)) {
        report(QStringLiteral("읽을 수 없는 문서를 옮겨 두었어요: ") + target);
    } else {
        // With the unreadable file still in place, saving stops for the life of this object so
        // that file is never overwritten. finishSaving then reports false.
        m_canPersist = false;
        report(QStringLiteral("읽을 수 없는 문서를 옮기지 못해 저장하지 않아요: ") + m_fileURL);
    }
}

void AppState::persist()
{
    if (m_isLoading || !m_canPersist)
        return;
    // The writer is made on the first change that is actually saved, so a session with no changes
    // never starts it. Results from its written signal go to applySaveResult.
    if (!m_writer) {
        m_writer = std::make_unique<DocumentWriter>(m_fileURL);
        connect(m_writer.get(), &DocumentWriter::written, this, [this](const DocumentWriter::Result &result) {
            applySaveResult(result.generation, result.ok, result.error);
        });
    }
    queueSave();
}

// Needs m_writer to exist; both persist and the retry in finishSaving call it only after that.
void AppState::queueSave()
{
    // A shallow copy: the lists are shared until the next change detaches
    // them here, so the writer thread encodes a snapshot nobody modifies.
    m_writer->save([data = m_data] { return data.encoded(); });
}

bool AppState::finishSaving()
{
    // Nothing was ever queued, so the answer is just whether saving is still allowed.
    if (!m_writer)
        return m_canPersist;
    // Blocks until the last queued write reports. Its result is applied here too, not only through
    // the written signal.
    DocumentWriter::Result result = m_writer->waitForWritten();
    applySaveResult(result.generation, result.ok, result.error);
    // One retry with the current data, for example after a temporary write error. The return value
    // is the outcome of the last attempt.
    if (!result.ok && m_canPersist) {
        queueSave();
        result = m_writer->waitForWritten();
        applySaveResult(result.generation, result.ok, result.error);
    }
    return result.ok;
}

void AppState::applySaveResult(quint64 generation, bool ok, const QString &error)
{
    // Results arrive in order, but finishSaving() may have seen a newer one.
    if (generation <= m_appliedSave)
        return;
    // The same generation can arrive twice, once from waitForWritten and once through the queued
    // written signal. The second copy is dropped here.
    m_appliedSave = generation;
    // Nothing to do when the state is unchanged: a success while no failure is recorded, or a
    // failure while one already is. Three failed saves in a row report and signal once.
    if (ok == !m_saveFailure.has_value())
        return;
    if (ok) {
        m_saveFailure.reset();
        report(QStringLiteral("다시 저장하고 있어요: ") + m_fileURL);
    } else {
        m_saveFailure = error;
        report(QStringLiteral("소원을 저장하지 못했어요 (") + error + QStringLiteral(")"));
    }
    Q_EMIT saveFailureChanged();
}

// MARK: Properties

template <class T>
void AppState::assignSaved(T SaveData::*field, T value, void (AppState::*changed)())
{
    // There is no equality check: assigning the same value still queues a save and emits the
    // signal.
    m_data.*field = std::move(value);
    persist();
    Q_EMIT(this->*changed)();
}

void AppState::setHasOnboarded(bool value)
{
    assignSaved(&SaveData::hasOnboarded, std::move(value), &AppState::hasOnboardedChanged);
}

void AppState::setWishes(QList<Wish> value)
{
    assignSaved(&SaveData::wishes, std::move(value), &AppState::wishesChanged);
}

void AppState::setSelectedCharacter(TumboltCharacter value)
{
    assignSaved(&SaveData::selectedCharacter, std::move(value), &AppState::selectedCharacterChanged);
}

void AppState::setCustomRockShape(std::optional<CustomRockShape> value)
{
    assignSaved(&SaveData::customRockShape, std::move(value), &AppState::customRockShapeChanged);
}

void AppState::setUsesCustomRock(bool value)
{
    assignSaved(&SaveData::usesCustomRock, std::move(value), &AppState::usesCustomRockChanged);
}

void AppState::setRockColor(RockColor value)
{
    assignSaved(&SaveData::rockColor, std::move(value), &AppState::rockColorChanged);
}

void AppState::setRockExpression(RockExpression value)
{
    assignSaved(&SaveData::rockExpression, std::move(value), &AppState::rockExpressionChanged);
}

void AppState::setIdleRockEnabled(bool value)
{
    assignSaved(&SaveData::isIdleRockEnabled, std::move(value), &AppState::isIdleRockEnabledChanged);
}

void AppState::setIdleRockScale(double value)
{
    assignSaved(&SaveData::idleRockScale, std::move(value), &AppState::idleRockScaleChanged);
}

void AppState::setVisibleInScreenCapture(bool value)
{
    assignSaved(&SaveData::isVisibleInScreenCapture, std::move(value), &AppState::isVisibleInScreenCaptureChanged);
}

// These layout flags live outside m_data, so they are neither saved nor restored.
void AppState::setTowerTall(bool value)
{
    m_isTowerTall = value;
    Q_EMIT isTowerTallChanged();
}

void AppState::setPanelTall(bool value)
{
    m_isPanelTall = value;
    Q_EMIT isPanelTallChanged();
}

void AppState::setChoosingRock(bool value)
{
    m_isChoosingRock = value;
    Q_EMIT isChoosingRockChanged();
}

RockAppearance AppState::appearance() const
{
    // A stored shape is kept while unused, but the appearance carries it only when usesCustomRock
    // is set.
    return {m_data.selectedCharacter, m_data.rockColor, m_data.rockExpression,
            m_data.usesCustomRock ? m_data.customRockShape : std::nullopt};
}

// MARK: Wishes

Wish AppState::makeWish(QString text, std::optional<QList<DrawingStroke>> strokes) const
{
    // Each wish gets a fresh UUID, its creation time, a random value in [0, 1) and the appearance
    // at the moment it was made, so later rock changes leave it as it was.
    return Wish{QUuid::createUuid(),
                std::move(text),
                Timestamp::now(),
                std::move(strokes),
                QRandomGenerator::global()->generateDouble(),
                appearance()};
}

std::optional<Wish> AppState::addWish(const QString &text)
{
    // "  hi " is stored as "hi". Text that is only whitespace returns nothing and changes no
    // state.
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    Wish wish = makeWish(std::move(trimmed), std::nullopt);
    // A new list goes through setWishes, so adding a wish both saves and emits wishesChanged.
    QList<Wish> updated = m_data.wishes;
    updated.append(wish);
    setWishes(std::move(updated));
    return wish;
}

std::optional<Wish> AppState::addDrawingWish(const QList<DrawingStroke> &strokes)
{
    // Strokes that all have no points count as an empty drawing and are refused. The wish's text
    // is then Wish::drawingText.
    const bool anyPoint =
        std::any_of(strokes.begin(), strokes.end(), [](const DrawingStroke &s) { return !s.points.isEmpty(); });
    if (!anyPoint)
        return std::nullopt;
    Wish wish = makeWish(Wish::drawingText, strokes);
    QList<Wish> updated = m_data.wishes;
    updated.append(wish);
    setWishes(std::move(updated));
    return wish;
}

void AppState::deleteWish(const Wish &wish, const QList<Wish> &weekWishes)
{
    const auto found =
        std::find_if(weekWishes.begin(), weekWishes.end(), [&](const Wish &w) { return w.id == wish.id; });
    // A wish that is not in the given week list is ignored.
    if (found == weekWishes.end())
        return;
    const QList<Wish> collapsed = RockPile::collapsed(weekWishes, found - weekWishes.begin());

    QSet<QUuid> weekIDs;
    for (const Wish &w : weekWishes)
        weekIDs.insert(w.id);

    QList<Wish> rebuilt;
    rebuilt.reserve(m_data.wishes.size());
    qsizetype k = 0;
    // Wishes outside the week keep their places. Week slots take collapsed's entries in order, and
    // slots left over once collapsed runs out are dropped: with 3 week wishes and 2 collapsed
    // entries, the first two slots take them and the third disappears.
    for (const Wish &w : m_data.wishes) {
        if (!weekIDs.contains(w.id))
            rebuilt.append(w);
        else if (k < collapsed.size())
            rebuilt.append(collapsed[k++]);
    }
    setWishes(std::move(rebuilt));
    // Removing the only wish of the week also lowers the tower.
    if (weekWishes.size() == 1)
        setTowerTall(false);
}

int AppState::thisWeekWishCount() const
{
    const TowerCalendar calendar = TowerCalendar::current();
    const Timestamp start = Timestamp::fromDateTime(TowerWeek::startFor(Clock::now(), calendar));
    // Counts wishes created at or after the start of the current tower week, so a wish dated later
    // than now also counts.
    return int(
        std::count_if(m_data.wishes.begin(), m_data.wishes.end(), [&](const Wish &w) { return w.createdAt >= start; }));
}

int AppState::activeWeekCount() const
{
    const TowerCalendar calendar = TowerCalendar::current();
    QSet<qint64> starts;
    for (const Wish &w : m_data.wishes)
        starts.insert(TowerWeek::startFor(w.createdAt, calendar).toMSecsSinceEpoch());
    return int(starts.size());
}

// MARK: Analytics

QJsonObject AppState::analyticsRockProperties() const
{
    return {{QLatin1String("rock_type"), m_data.usesCustomRock ? QStringLiteral("custom") : QStringLiteral("default")},
            {QLatin1String("rock_color"), rawValue(m_data.rockColor)},
            {QLatin1String("rock_expression"), rawValue(m_data.rockExpression)}};
}

void AppState::syncAnalyticsProfile() const
{
    // The profile is the rock properties plus counts and settings. It goes to m_analytics when one
    // is set, otherwise to the shared instance, as a "$set" engagement.
    QJsonObject profile = analyticsRockProperties();
    profile.insert(QLatin1String("has_onboarded"), m_data.hasOnboarded);
    profile.insert(QLatin1String("has_custom_rock"), m_data.customRockShape.has_value());
    profile.insert(QLatin1String("total_wish_count"), m_data.wishes.size());
    profile.insert(QLatin1String("this_week_wish_count"), thisWeekWishCount());
    profile.insert(QLatin1String("active_week_count"), activeWeekCount());
    profile.insert(QLatin1String("idle_rock_enabled"), m_data.isIdleRockEnabled);
    profile.insert(QLatin1String("idle_rock_scale"), m_data.idleRockScale);
    profile.insert(QLatin1String("screen_capture_visible"), m_data.isVisibleInScreenCapture);
    (m_analytics ? *m_analytics : Analytics::shared()).engage(QStringLiteral("$set"), profile);
}
