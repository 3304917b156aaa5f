/*
 * Produces preview images and a debug window for the tray panel from made-up data. Sample wishes,
 * shapes and drawings feed AppState objects built by makeState. shoot and shootAll lay out a real
 * RootView off screen, let its event loop settle and grab it into PNGs listed in the shots table.
 * sheets and renderAll paint single components (pile, icon, colours, expressions, drawn shapes,
 * break stages) into 2× images. presets and runDebugWindow read TUMBOLT_ environment variables to
 * open a chosen screen.
 */
#include "Preview/RenderPreview.h"

#include "Platform/Console.h"

#include "Analytics.h"
#include "AppState.h"
#include "Clock.h"
#include "PanelSize.h"
#include "Render/RockAsset.h"
#include "Render/RockBreak.h"
#include "Render/RockView.h"
#include "Render/Theme.h"
#include "Views/RootView.h"
#include "Views/Tower/RockPileView.h"
#include "Views/ZoomedRoot.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

// A whole value that is a decimal integer: optional sign, then digits only.
std::optional<long long> wholeInteger(const QString &text)
{
    QStringView digits(text);
    if (digits.startsWith(u'+') || digits.startsWith(u'-'))
        digits = digits.sliced(1);
    // A lone sign leaves no digits and is rejected.
    if (digits.isEmpty())
        return std::nullopt;
    // Spaces, decimal points and exponents are refused here; e.g. " 12" and "1e3" give nothing,
    // while "-7" gives -7.
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    // ok is false when the digits overflow a long long, e.g. twenty nines.
    return ok ? std::optional(value) : std::nullopt;
}

// The stock character with its original colour and no expression, optionally with a drawn shape.
RockAppearance stockAppearance(std::optional<CustomRockShape> shape = std::nullopt)
{
    return {TumboltCharacter::tomong, RockColor::original, RockExpression::none, std::move(shape)};
}

} // namespace

// MARK: Sample data

QList<Wish> RenderPreview::sampleWishes()
{
    // An unset variable, or a value that is not a whole integer, gives the five fixed wishes; so
    // does a count below 1.
    return sampleWishes(qEnvironmentVariableIsSet("TUMBOLT_WISHES")
                            ? wholeInteger(qEnvironmentVariable("TUMBOLT_WISHES"))
                            : std::nullopt);
}

QList<Wish> RenderPreview::sampleWishes(std::optional<long long> count)
{
    struct Base {
        const char *text;
        double seed;
    };
    static const Base bases[] = {
        {"올해는 마음이 단단해지기", 0.2}, {"가족 모두 건강하기", 0.72}, {"매일 산책 30분", 0.4},
        {"좋아하는 일로 먹고살기", 0.86},  {"더 자주 웃기", 0.3},
    };
    const Timestamp now = Timestamp::now();
    auto make = [&](int base, double seed) {
        // Each wish gets a new UUID, so two calls never return equal lists; all wishes of one call
        // share the same creation time.
        return Wish{QUuid::createUuid(), QString::fromUtf8(bases[base].text), now, std::nullopt, seed, std::nullopt};
    };
    QList<Wish> wishes;
    // With a count, the texts cycle through the five bases, and the seeds step by 0.37 modulo 1: i
    // = 0, 1, 2, 3 give 0, 0.37, 0.74, 0.11.
    if (count && *count >= 1) {
        for (long long i = 0; i < *count; ++i)
            wishes.append(make(int(i % 5), double((37 * i) % 100) / 100));
        return wishes;
    }
    for (int i = 0; i < 5; ++i)
        wishes.append(make(i, bases[i].seed));
    return wishes;
}

CustomRockShape RenderPreview::sampleShape()
{
    QList<QPointF> points;
    // 48 points on an ellipse with radii 78 and 66 around (100, 100), wobbled by up to 17% through
    // two sine terms, give a lumpy rock outline.
    for (int i = 0; i < 48; ++i) {
        const double t = 2 * pi * i / 48;
        const double r = 1 + 0.12 * std::sin(3 * t + 0.6) + 0.05 * std::sin(7 * t);
        points.append(QPointF(100 + 78 * std::cos(t) * r, 100 + 66 * std::sin(t) * r));
    }
    const RockDrawing drawing = CustomRockShape::read(points, QSizeF(200, 200));
    // When the reader does not take the outline as a rock, an empty default shape is returned.
    return drawing.kind == RockDrawing::Case::rock ? drawing.shape : CustomRockShape{};
}

const QList<RenderPreview::SampleDrawing> &RenderPreview::sampleDrawings()
{
    // Built once on first use and kept for the process; sheets() sizes the drawn-shapes sheet from
    // its count.
    static const QList<SampleDrawing> drawings = [] {
        struct Loop {
            double a, b, k, cx, cy;
        };
        // Each loop is an ellipse with half-axes a and b centred at (cx, cy), its radius modulated
        // by k in four lobes; paintDrawnShapes shows each raw loop next to what the reader made of
        // it.
        const Loop loops[] = {
            {86, 74, 0.14, 106, 112}, {40, 34, 0.06, 66, 70},    {74, 82, 0.12, 140, 100},
            {42, 96, 0.1, 112, 112},  {100, 34, 0.09, 112, 112},
        };
        QList<SampleDrawing> out;
        for (const Loop &loop : loops) {
            QList<QPointF> raw;
            for (int i = 0; i < 64; ++i) {
                const double t = 2 * pi * i / 64;
                const double m = 1 + loop.k * std::sin(4 * t + 1);
                raw.append(QPointF(loop.cx + loop.a * std::cos(t) * m, loop.cy + loop.b * std::sin(t) * m));
            }
            out.append({raw, CustomRockShape::read(raw, QSizeF(224, 224))});
        }
        return out;
    }();
    return drawings;
}

ScreenPresets RenderPreview::presets(const QProcessEnvironment &environment)
{
    // An unknown or empty TUMBOLT_SCREEN leaves home at its default.
    const QString screen = environment.value(QStringLiteral("TUMBOLT_SCREEN"));
    auto is = [&environment](const char *name, const char *value) {
        // Flags need the exact value, e.g. TUMBOLT_SELECT=1; "true" or "yes" leaves them off.
        return environment.value(QString::fromLatin1(name)) == QLatin1String(value);
    };
    ScreenPresets presets;
    if (screen == QStringLiteral("tower"))
        presets.home = ScreenPresets::Home::tower;
    else if (screen == QStringLiteral("customize"))
        presets.home = ScreenPresets::Home::customize;
    else if (screen == QStringLiteral("redraw"))
        presets.home = ScreenPresets::Home::redraw;
    else if (screen == QStringLiteral("settings"))
        presets.home = ScreenPresets::Home::settings;
    presets.drawingComposer = is("TUMBOLT_TALK", "drawing");
    presets.opensFirstRock = is("TUMBOLT_SELECT", "1");
    if (is("TUMBOLT_DRAWN", "1"))
        presets.draft = sampleShape();
    presets.blankPad = is("TUMBOLT_BLANK", "1");
    return presets;
}

// MARK: Sheets

QImage RenderPreview::render(const QSizeF &size, const std::function<void(QPainter &)> &paint)
{
    // Draws at twice the logical size with a device pixel ratio of 2, so paint works in points;
    // e.g. 320 × 470 points become 640 × 940 pixels.
    constexpr qreal scale = 2.0;
    QImage image((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    // The fill comes first because a newly constructed QImage holds uninitialised pixels.
    image.fill(Theme::bg());
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    paint(painter);
    // Painting ends before the image leaves the function.
    painter.end();
    return image;
}

namespace {
bool savePng(const QImage &image, const QString &file)
{
    if (image.save(file, "PNG"))
        return true;
    Console::write(stderr, QStringLiteral("could not write ") + file + QStringLiteral("\n"));
    return false;
}

bool makeOutputFolder(const QString &directory)
{
    if (QDir().mkpath(directory))
        return true;
    Console::write(stderr, QStringLiteral("could not create the folder ") + directory + QStringLiteral("\n"));
    return false;
}
} // namespace

bool RenderPreview::save(const QSizeF &size, const std::function<void(QPainter &)> &paint, const QString &name,
                         const QString &directory)
{
    // The name gets .png appended inside the directory; savePng reports a failure on stderr.
    return savePng(render(size, paint), QDir(directory).filePath(name + QStringLiteral(".png")));
}

namespace {

void paintTower(QPainter &painter)
{
    const QList<Wish> wishes = RenderPreview::sampleWishes();
    RockPileView pile;
    pile.setWishes(wishes);
    pile.setAppearance(stockAppearance());
    // The second wish is selected, and its text fills the card below the pile.
    pile.setSelectedID(wishes[1].id);

    const qreal width = 320;
    const qreal pileBlock = pile.pileHeight() + 28;
    QFont font = Theme::font(15, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    // The text wraps in the card's inner width, 320 − 32 − 28 = 260 points, with 1000 as an
    // effectively unbounded height.
    const QRectF textRect(0, 0, width - 2 * 16 - 28, 1000);
    const QRectF textBounds = metrics.boundingRect(textRect, Qt::TextWordWrap | Qt::AlignLeft, wishes[1].text);
    const qreal cardHeight = textBounds.height() + 28;
    const qreal column = pileBlock + 10 + cardHeight;
    // Centres the pile and the card as one column in the 470-point sheet; e.g. a 300-point column
    // starts 85 points from the top.
    const qreal top = (470 - column) / 2;

    // The pile is placed by its bottom centre: 14 below the column top plus the pile's height.
    pile.paintPile(painter, QPointF(width / 2, top + 14 + pile.pileHeight()));

    const QRectF card(16, top + pileBlock + 10, width - 32, cardHeight);
    Theme::paintSketch(painter, card, 16, Theme::paper(), 1.2);
    painter.setFont(font);
    painter.setPen(Theme::ink());
    painter.drawText(card.adjusted(14, 14, -14, -14), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter,
                     wishes[1].text);
}

void paintMenuBarIcon(QPainter &painter)
{
    // Rendered at scale 2 and drawn into 22 × 22 points at (11, 11), centred in the 44-point
    // sheet.
    const QImage icon = RockAsset::menuBarIcon(stockAppearance(RenderPreview::sampleShape()), 2.0);
    painter.drawImage(QRectF(11, 11, 22, 22), icon);
}

void paintColors(QPainter &painter)
{
    // The first row shows the stock rock and the second the sample drawn shape, one 76-point cell
    // per colour; the 608-point sheet holds eight such cells.
    const std::optional<CustomRockShape> rows[] = {std::nullopt, RenderPreview::sampleShape()};
    for (int row = 0; row < 2; ++row) {
        int column = 0;
        for (RockColor color : allCases<RockColor>()) {
            const RockImage rock{
                76, {TumboltCharacter::tomong, color, RockExpression::none, rows[row]}, 0.5, false, true};
            rock.paintDirect(painter, QRectF(column * 76, row * 76, 76, 76));
            ++column;
        }
    }
}

void paintExpressions(QPainter &painter)
{
    const std::optional<CustomRockShape> rows[] = {std::nullopt, RenderPreview::sampleShape()};
    for (int row = 0; row < 2; ++row) {
        int column = 0;
        // Each row runs through every expression, first in the original colour and then in black;
        // the 552-point sheet holds six 92-point cells.
        for (RockColor color : {RockColor::original, RockColor::black}) {
            for (RockExpression expression : allCases<RockExpression>()) {
                const RockImage rock{92, {TumboltCharacter::tomong, color, expression, rows[row]}, 0.5, false, true};
                rock.paintDirect(painter, QRectF(column * 92, row * 92, 92, 92));
                ++column;
            }
        }
    }
}

void paintDrawnShapes(QPainter &painter)
{
    int column = 0;
    for (const RenderPreview::SampleDrawing &sample : RenderPreview::sampleDrawings()) {
        const QRectF cell(column * 224, 0, 224, 224);
        QPainterPath raw;
        // The raw points are shifted into this cell and drawn as a closed red outline under the
        // result.
        for (int i = 0; i < sample.raw.size(); ++i) {
            const QPointF p = cell.topLeft() + sample.raw[i];
            if (i == 0)
                raw.moveTo(p);
            else
                raw.lineTo(p);
        }
        raw.closeSubpath();
        painter.save();
        painter.setPen(QPen(Qt::red, 3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.drawPath(raw);
        painter.restore();
        // An accepted drawing is painted as a smiling rock at 80% opacity over the outline; any
        // other gets the face alone.
        if (sample.drawing.kind == RockDrawing::Case::rock) {
            painter.save();
            painter.setOpacity(0.8);
            RockImage{224,
                      {TumboltCharacter::tomong, RockColor::original, RockExpression::smile, sample.drawing.shape},
                      0.5,
                      false,
                      true}
                .paintDirect(painter, cell);
            painter.restore();
        } else {
            CustomRockFace().paint(painter, cell);
        }
        ++column;
    }
}

void paintBreakStages(QPainter &painter)
{
    const double seed = 0.37;
    const RockAppearance look = stockAppearance();
    const RockImage rock{92, look, seed, false, true};
    // The silhouette, at the painter's device scale, masks the crack overlays.
    const QImage silhouette = rock.render(RockImage::deviceScale(painter));
    // Three cracked rocks and a bursting one, spaced 12 apart, centred.
    const qreal rowWidth = 3 * 100 + 140 + 3 * 12;
    qreal x = (560 - rowWidth) / 2;
    for (int stage = 1; stage <= 3; ++stage) {
        const QRectF cell(x, 30, 100, 100);
        const QRectF square(cell.center().x() - 46, cell.center().y() - 46, 92, 92);
        rock.paintDirect(painter, square);
        QImage cracks(silhouette.size(), QImage::Format_ARGB32_Premultiplied);
        cracks.setDevicePixelRatio(silhouette.devicePixelRatio());
        cracks.fill(Qt::transparent);
        QPainter crack(&cracks);
        crack.setRenderHint(QPainter::Antialiasing);
        RockCrackOverlay{stage, seed, 92}.paint(crack, QRectF(0, 0, 92, 92));
        // DestinationIn keeps the cracks only where the rock silhouette is opaque.
        crack.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        crack.drawImage(QPointF(0, 0), silhouette);
        crack.end();
        painter.drawImage(square.topLeft(), cracks);
        x += 100 + 12;
    }
    const QRectF cell(x, 10, 140, 140);
    // A burst frame at 35%: the rock fades to 65% opacity and shrinks to 79% about the cell
    // centre.
    const qreal progress = 0.35;
    painter.save();
    painter.setOpacity(1 - progress);
    const QPointF c = cell.center();
    painter.translate(c);
    painter.scale(1 - 0.6 * progress, 1 - 0.6 * progress);
    rock.paintDirect(painter, QRectF(-46, -46, 92, 92));
    painter.restore();
    // The burst spans twice the rock's size around the centre.
    ShatterBurst{92, body(look.color), seed}.paint(painter, QRectF(c.x() - 92, c.y() - 92, 184, 184), progress);
}

} // namespace

namespace {

// Previews record nothing: an analytics pipeline without a token is off.
Analytics &previewAnalytics()
{
    // One instance for the whole process, shared by every preview state and view.
    static Analytics analytics(Analytics::Environment{QString(), QUrl(), QStringLiteral("dev"), QString(), QString()});
    return analytics;
}

// The root view of a state at 320 × height, laid out and given `settle`
// seconds of the event loop for its timers and animations.
std::unique_ptr<RootView> rootFor(AppState &state, qreal height, double settle, const ScreenPresets &presets = {})
{
    auto root = std::make_unique<RootView>(state, previewAnalytics(), presets);
    // WA_DontShowOnScreen plus a far-off position lets the widget be shown, so it lays out and
    // runs its timers, without appearing.
    root->setAttribute(Qt::WA_DontShowOnScreen);
    root->resize(320, int(std::lround(height)));
    root->move(-4000, -4000);
    root->show();
    QElapsedTimer timer;
    timer.start();
    // Pumps events for at least settle seconds, in slices of up to 20 ms; the loop runs once even
    // when settle is 0.
    do
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    while (timer.elapsed() < settle * 1000);
    return root;
}

QImage grab(QWidget &widget, qreal scale)
{
    // Sized in device pixels from the widget's logical size times scale; e.g. 320 × 470 at 2 gives
    // 640 × 940.
    QImage image((QSizeF(widget.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Theme::bg());
    QPainter painter(&image);
    widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    return image;
}

void paintRoot(QPainter &painter, RenderPreview::Preset preset, qreal height)
{
    // state must outlive root, and the declaration order keeps that: root is destroyed first.
    const std::unique_ptr<AppState> state = RenderPreview::makeState(preset);
    const std::unique_ptr<RootView> root = rootFor(*state, height, 0.3);
    root->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
}

} // namespace

std::unique_ptr<AppState> RenderPreview::makeState(Preset preset, QList<Wish> wishes)
{
    // firstRun sets none of these flags; choosing has only a shape; emptyTower is onboarded with a
    // shape but no wishes; stockRock is onboarded with wishes but no shape; everyday has all
    // three.
    const bool onboarded = preset == Preset::everyday || preset == Preset::emptyTower || preset == Preset::stockRock;
    const bool withWishes = preset == Preset::everyday || preset == Preset::stockRock;
    const bool withShape = preset == Preset::choosing || preset == Preset::everyday || preset == Preset::emptyTower;
    // Passed wishes are used only by presets that have wishes, and an empty list is replaced by
    // the samples.
    if (withWishes && wishes.isEmpty())
        wishes = sampleWishes();
    auto state = std::make_unique<AppState>(onboarded, withWishes ? wishes : QList<Wish>{}, TumboltCharacter::tomong,
                                            withShape ? std::optional(sampleShape()) : std::nullopt, withShape,
                                            RockColor::original, RockExpression::none, true, 1.0, true);
    state->setAnalytics(&previewAnalytics());
    return state;
}

std::unique_ptr<AppState> RenderPreview::debugState(const QString &value)
{
    // Unknown values, "talk" among them, fall back to a stock-rock state with sample wishes.
    if (value == QStringLiteral("onboarding"))
        return makeState(Preset::firstRun);
    if (value == QStringLiteral("custom"))
        return makeState(Preset::everyday);
    if (value == QStringLiteral("default")) {
        auto state = makeState(Preset::everyday);
        state->setUsesCustomRock(false); // written only to the preview file
        return state;
    }
    if (value == QStringLiteral("yearend")) {
        // A single wish timestamped at the fixed noon above, falling back to now when that moment
        // is not valid in the clock's zone.
        const QDateTime noon(QDate(2025, 12, 31), QTime(12, 0), Clock::timeZone());
        const Wish wish{QUuid::createUuid(),
                        QStringLiteral("12월 31일 테스트"),
                        noon.isValid() ? Timestamp::fromDateTime(noon) : Timestamp::now(),
                        std::nullopt,
                        0.42,
                        std::nullopt};
        return makeState(Preset::stockRock, {wish});
    }
    return makeState(Preset::stockRock);
}

qreal RenderPreview::tallHeight(std::optional<qreal> visibleHeight)
{
    if (!visibleHeight)
        return 470;
    // Two thirds of the visible height, never under 470; e.g. 1080 gives 720 and 600 gives 470.
    return std::max(470.0, double(std::lround(*visibleHeight * 2.0 / 3.0)));
}

qreal RenderPreview::tallHeight()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return tallHeight(screen ? std::optional<qreal>(screen->availableGeometry().height()) : std::nullopt);
}

const QList<RenderPreview::Shot> &RenderPreview::shots()
{
    static const QList<Shot> table = [] {
        // What the table computes is computed now, once.
        const QList<Wish> everydayWishes = sampleWishes();
        // The primary screen is read once, so the tall shot keeps the height found on the first
        // call.
        const qreal tall = tallHeight();
        // All everyday shots share the same wishes, UUIDs included, so they show identical data.
        auto everyday = [everydayWishes] { return makeState(Preset::everyday, everydayWishes); };
        // preset returns a factory, so each shot builds a fresh state when it is taken.
        auto preset = [](Preset p) { return [p] { return makeState(p); }; };
        using Home = ScreenPresets::Home;
        auto at = [](Home home) {
            ScreenPresets presets;
            presets.home = home;
            return presets;
        };
        ScreenPresets drawn;
        drawn.draft = sampleShape();
        ScreenPresets blank;
        blank.blankPad = true;
        ScreenPresets talkDrawing = at(Home::talk);
        talkDrawing.drawingComposer = true;
        ScreenPresets towerSelected = at(Home::tower);
        towerSelected.opensFirstRock = true;
        ScreenPresets redrawn = at(Home::redraw);
        redrawn.draft = sampleShape();
        return QList<Shot>{
            {"01-onboarding-draw", {}, 470, preset(Preset::firstRun)},
            {"02-onboarding-drawn", drawn, 470, preset(Preset::firstRun)},
            {"03-onboarding-blank", blank, 470, preset(Preset::firstRun)},
            {"04-onboarding-choose", {}, 470, preset(Preset::choosing)},
            {"05-talk", at(Home::talk), 470, everyday},
            {"06-talk-drawing", talkDrawing, 470, everyday},
            {"07-tower-empty", at(Home::tower), 470, preset(Preset::emptyTower)},
            {"08-tower", at(Home::tower), 470, everyday},
            {"09-tower-selected", towerSelected, 470, everyday},
            {"10-tower-tall", at(Home::tower), tall,
             [] {
                 // 22 sample wishes with the tall tower flag on, shot at the height derived from
                 // the screen.
                 auto state = makeState(Preset::everyday, sampleWishes(22));
                 state->setTowerTall(true);
                 return state;
             }},
            {"11-customize", at(Home::customize), 470, everyday},
            {"12-customize-redraw", at(Home::redraw), 470, everyday},
            {"13-customize-redrawn", redrawn, 470, everyday},
            {"14-settings", at(Home::settings), 470, everyday},
        };
    }();
    return table;
}

QImage RenderPreview::shoot(AppState &state, qreal height, const ScreenPresets &presets)
{
    // The density of the window it rendered in: 1× normally, 2× under
    // QT_SCALE_FACTOR=2.
    const std::unique_ptr<RootView> root = rootFor(state, height, 0.5, presets);
    return grab(*root, root->devicePixelRatioF());
}

bool RenderPreview::shootAll(const QString &directory)
{
    if (!makeOutputFolder(directory))
        return false;
    bool ok = true;
    for (const Shot &shot : shots()) {
        // Each shot gets its own state, destroyed once its image is saved.
        const std::unique_ptr<AppState> state = shot.makeState();
        // savePng runs before the && ok, so every shot is still attempted after a failure.
        ok = savePng(shoot(*state, shot.height, shot.presets),
                     QDir(directory).filePath(shot.name + QStringLiteral(".png")))
            && ok;
    }
    if (ok)
        Console::write(stderr,
                       QStringLiteral("shot %1 screens to ").arg(shots().size()) + directory + QStringLiteral("\n"));
    return ok;
}

int RenderPreview::runDebugWindow()
{
    const QString value =
        qEnvironmentVariableIsSet("TUMBOLT_STATE") ? qEnvironmentVariable("TUMBOLT_STATE") : QStringLiteral("talk");
    std::unique_ptr<AppState> state = debugState(value);
    ZoomedRoot window(*state, previewAnalytics(), presets(QProcessEnvironment::systemEnvironment()), PanelSize::zoom());
    window.setWindowTitle(QStringLiteral("툼볼톤 미리보기"));
    window.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Fixed to the 320 × 470 panel multiplied by the zoom.
    window.setFixedSize(int(320 * PanelSize::zoom()), int(470 * PanelSize::zoom()));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    window.raise();
    window.activateWindow();
    // Blocks in the event loop, with state and window alive as locals until it returns.
    return QApplication::exec();
}

QList<RenderPreview::Sheet> RenderPreview::sheets()
{
    // Built anew on each call; the drawn-shapes sheet is 224 points wide per sample drawing, e.g.
    // 1120 for the five loops.
    return {
        {QStringLiteral("01-onboarding-draw"), QSizeF(320, 470),
         [](QPainter &p) { paintRoot(p, Preset::firstRun, 470); }},
        {QStringLiteral("02-talk"), QSizeF(320, 400), [](QPainter &p) { paintRoot(p, Preset::stockRock, 400); }},
        {QStringLiteral("03-tower"), QSizeF(320, 470), paintTower},
        {QStringLiteral("04-menubar-icon"), QSizeF(44, 44), paintMenuBarIcon},
        {QStringLiteral("05-colors"), QSizeF(608, 152), paintColors},
        {QStringLiteral("06-expressions"), QSizeF(552, 184), paintExpressions},
        {QStringLiteral("07-drawn-shapes"), QSizeF(224.0 * sampleDrawings().size(), 224), paintDrawnShapes},
        {QStringLiteral("08-break-stages"), QSizeF(560, 160), paintBreakStages},
    };
}

bool RenderPreview::renderAll(const QString &directory)
{
    if (!makeOutputFolder(directory))
        return false;
    bool ok = true;
    for (const Sheet &sheet : sheets())
        ok = save(sheet.size, sheet.paint, sheet.name, directory) && ok;
    if (ok)
        Console::write(stderr, QStringLiteral("rendered to ") + directory + QStringLiteral("\n"));
    return ok;
}
