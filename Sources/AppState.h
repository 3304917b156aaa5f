#pragma once

// The one observable application state: everything the user has made and
// chosen, loaded once at creation and written whole after every assignment to
// a saved property. Used from the main thread only; the writes themselves go
// to a writer thread, in order, and are all on disk when the state is gone.
//
// `delete` is a C++ keyword: the wish deletion is named deleteWish().

#include "Models.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

// The data document, data.json.
struct SaveData {
    bool hasOnboarded = false;
    QList<Wish> wishes;
    TumboltCharacter selectedCharacter = TumboltCharacter::tomong;
    std::optional<CustomRockShape> customRockShape;
    bool usesCustomRock = false;
    RockColor rockColor = RockColor::original;
    RockExpression rockExpression = RockExpression::none;
    bool isIdleRockEnabled = true;
    double idleRockScale = 1.0;
    bool isVisibleInScreenCapture = true;

    // Compact JSON.
    QByteArray encoded() const;
    // Records are read strictly, the top-level settings leniently; nothing
    // when the document is unreadable as a whole. Tries FastDocumentReader
    // first and asks Qt's reader whenever that one is unsure.
    static std::optional<SaveData> decode(const QByteArray &json);
    // Qt's reader alone: the reference decode() must agree with.
    static std::optional<SaveData> decodeWithQt(const QByteArray &json);

    bool operator==(const SaveData &) const = default;
};

class Analytics;
class DocumentWriter;

class AppState : public QObject {
    Q_OBJECT
public:
    // Thrown by reset() when the document exists but cannot be deleted.
    class ResetFailure : public std::runtime_error {
    public:
        explicit ResetFailure(const QString &description)
            : std::runtime_error(description.toStdString())
            , description(description)
        {
        }
        QString description;
    };

    // Loads data.json from the application-support folder.
    explicit AppState(QObject *parent = nullptr);
    // A throw-away state for previews: reads nothing, writes only to
    // "tumbolt-preview.json" in the temporary directory.
    AppState(bool previewOnboarded, QList<Wish> previewWishes, TumboltCharacter previewCharacter,
             std::optional<CustomRockShape> previewCustomShape, std::optional<bool> previewUsesCustomRock,
             RockColor previewColor, RockExpression previewExpression, bool previewIdleRockEnabled,
             double previewIdleRockScale, bool previewVisibleInScreenCapture, QObject *parent = nullptr);

    ~AppState() override;

    // $XDG_DATA_HOME/Tumbolt/data.json; creates the folder (0700) when missing.
    static QString storeURL();
    // The largest data.json that is read: far above any real document (1,000
    // drawn wishes of 300 points take 11.5 MB), yet small enough that a
    // stray huge file cannot exhaust memory. Larger files are set aside.
    static constexpr qint64 maxDocumentBytes = qint64(256) << 20;
    // Deletes the data document. True when there was one; throws ResetFailure
    // when it could not be deleted.
    static bool reset();

    // Saved properties. Every assignment, even of an equal value, writes the
    // document once and notifies.
    bool hasOnboarded() const { return m_data.hasOnboarded; }
    const QList<Wish> &wishes() const { return m_data.wishes; }
    TumboltCharacter selectedCharacter() const { return m_data.selectedCharacter; }
    const std::optional<CustomRockShape> &customRockShape() const { return m_data.customRockShape; }
    bool usesCustomRock() const { return m_data.usesCustomRock; }
    RockColor rockColor() const { return m_data.rockColor; }
    RockExpression rockExpression() const { return m_data.rockExpression; }
    bool isIdleRockEnabled() const { return m_data.isIdleRockEnabled; }
    double idleRockScale() const { return m_data.idleRockScale; }
    bool isVisibleInScreenCapture() const { return m_data.isVisibleInScreenCapture; }

    void setHasOnboarded(bool value);
    void setWishes(QList<Wish> value);
    void setSelectedCharacter(TumboltCharacter value);
    void setCustomRockShape(std::optional<CustomRockShape> value);
    void setUsesCustomRock(bool value);
    void setRockColor(RockColor value);
    void setRockExpression(RockExpression value);
    void setIdleRockEnabled(bool value);
    void setIdleRockScale(double value);
    void setVisibleInScreenCapture(bool value);

    // Layout flags shared between screens; never saved.
    bool isTowerTall() const { return m_isTowerTall; }
    bool isPanelTall() const { return m_isPanelTall; }
    bool isChoosingRock() const { return m_isChoosingRock; }
    void setTowerTall(bool value);
    void setPanelTall(bool value);
    void setChoosingRock(bool value);

    bool isLoading() const { return m_isLoading; }
    const QString &fileURL() const { return m_fileURL; }
    // False once an unreadable document could not be set aside: from then on
    // nothing is written, so it is never overwritten.
    bool canPersist() const { return m_canPersist; }
    // Why the last save failed, or nothing while saving works. The state
    // stays in memory and the next change (and quit) tries again.
    const std::optional<QString> &saveFailure() const { return m_saveFailure; }
    // Waits until every change is written; after a failed write tries once
    // more. True when the document on disk holds the state now. Quit calls it.
    bool finishSaving();

    // The rock as it looks now; stamped on every new wish.
    RockAppearance appearance() const;
    // The saved values as one document.
    const SaveData &saveData() const { return m_data; }

    // A new text wish, trimmed; nothing for blank text.
    std::optional<Wish> addWish(const QString &text);
    // A new drawn wish; nothing unless some stroke holds a point.
    std::optional<Wish> addDrawingWish(const QList<DrawingStroke> &strokes);

    // Removes `wish` from its week's pile (`weekWishes`, in list order); the
    // rocks above slide down into the gap.
    void deleteWish(const Wish &wish, const QList<Wish> &weekWishes);
    // Wishes made since this week's Monday 00:00 (future ones included).
    int thisWeekWishCount() const;
    // Distinct weeks that hold a wish.
    int activeWeekCount() const;

    // "rock_type", "rock_color" and "rock_expression" of the rock now.
    QJsonObject analyticsRockProperties() const;
    // Sends the summary of this state as a profile update ("$set"). Counts
    // and settings only, never wish contents.
    void syncAnalyticsProfile() const;
    // Where profile updates go; Analytics::shared() unless set (tests).
    void setAnalytics(Analytics *analytics) { m_analytics = analytics; }

Q_SIGNALS:
    void hasOnboardedChanged();
    void wishesChanged();
    void selectedCharacterChanged();
    void customRockShapeChanged();
    void usesCustomRockChanged();
    void rockColorChanged();
    void rockExpressionChanged();
    void isIdleRockEnabledChanged();
    void idleRockScaleChanged();
    void isVisibleInScreenCaptureChanged();
    void isTowerTallChanged();
    void isPanelTallChanged();
    void isChoosingRockChanged();
    // saveFailure() changed: saving stopped or started working again.
    void saveFailureChanged();

private:
    void load();
    void persist();
    void queueSave();
    // Every saved property: set, write the document, notify.
    template <class T>
    void assignSaved(T SaveData::*field, T value, void (AppState::*changed)());
    void setAsideUnreadable();
    void applySaveResult(quint64 generation, bool ok, const QString &error);
    Wish makeWish(QString text, std::optional<QList<DrawingStroke>> strokes) const;

    SaveData m_data;
    bool m_isTowerTall = false;
    bool m_isPanelTall = false;
    bool m_isChoosingRock = false;
    bool m_isLoading = false;
    bool m_canPersist = true;
    QString m_fileURL;
    std::unique_ptr<DocumentWriter> m_writer;
    quint64 m_appliedSave = 0;
    std::optional<QString> m_saveFailure;
    Analytics *m_analytics = nullptr;
};
