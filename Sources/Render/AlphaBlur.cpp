#include "Render/AlphaBlur.h"

#include "Render/RockAsset.h"

#include <algorithm>
#include <vector>

namespace {

// floor(sum / span) for a window's sum (at most 255 · span). A multiply and a
// shift give the same quotient while 255 · span² < 2²³; wider windows divide.
struct WindowAverage {
    unsigned span;
    unsigned factor = (1u << 23) / span + ((1u << 23) % span != 0);
    bool exact = span <= 181;

    uchar operator()(int sum) const { return uchar(exact ? (unsigned(sum) * factor) >> 23 : unsigned(sum) / span); }
};

// Each pixel of a row becomes the average of the 2r + 1 around it. The row is
// first copied with its end pixels repeated r + 1 times on either side, so
// the sliding sum needs no bounds.
void blurRows(uchar *bits, qsizetype stride, const QRect &area, int radius, const WindowAverage &average)
{
    const int w = area.width();
    std::vector<uchar> padded(size_t(w + 2 * radius + 2));
    for (int y = area.top(); y <= area.bottom(); ++y) {
        uchar *row = bits + y * stride + area.left();
        std::fill_n(padded.begin(), radius + 1, row[0]);
        std::copy(row, row + w, padded.begin() + radius + 1);
        std::fill_n(padded.begin() + radius + 1 + w, radius + 1, row[w - 1]);
        int sum = 0;
        for (int i = 1; i <= 2 * radius + 1; ++i)
            sum += padded[size_t(i)];
        const uchar *enter = padded.data() + 2 * radius + 2;
        const uchar *leave = padded.data() + 1;
        for (int x = 0; x < w; ++x) {
            row[x] = average(sum);
            sum += enter[x] - leave[x];
        }
    }
}

// One output row of the column pass: every column's window sum slides down
// by one row at once, which walks memory in order.
void slideColumns(uchar *__restrict out, int *__restrict sums, const uchar *__restrict enter,
                  const uchar *__restrict leave, int w, const WindowAverage &average)
{
    for (int x = 0; x < w; ++x) {
        out[x] = average(sums[x]);
        sums[x] += enter[x] - leave[x];
    }
}

void blurColumns(uchar *bits, qsizetype stride, const QRect &area, int radius, const WindowAverage &average)
{
    const int w = area.width(), h = area.height();
    // The columns read the rows as they were before this pass.
    std::vector<uchar> before(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const uchar *row = bits + (area.top() + y) * stride + area.left();
        std::copy(row, row + w, before.begin() + qsizetype(y) * w);
    }
    const auto source = [&](int y) { return before.data() + qsizetype(std::clamp(y, 0, h - 1)) * w; };
    std::vector<int> sums(size_t(w), 0);
    for (int y = -radius; y <= radius; ++y) {
        const uchar *row = source(y);
        for (int x = 0; x < w; ++x)
            sums[size_t(x)] += row[x];
    }
    for (int y = 0; y < h; ++y) {
        uchar *out = bits + (area.top() + y) * stride + area.left();
        slideColumns(out, sums.data(), source(y + radius + 1), source(y - radius), w, average);
    }
}

} // namespace

QImage AlphaBlur::blurred(const QImage &image) const
{
    QImage alpha = image.convertToFormat(QImage::Format_Alpha8);
    const std::optional<QRect> visible = RockAsset::alphaBounds(alpha, 0);
    if (radius <= 0 || !visible)
        return alpha;
    // Three passes spread the picture by at most 3r. Past that the result is
    // clear, as is the picture; an area edge inside the picture only ever
    // repeats clear pixels, as the picture there would give. So only the
    // visible part and that margin are blurred.
    const int reach = 3 * radius + 1;
    const QRect area = visible->adjusted(-reach, -reach, reach, reach) & alpha.rect();
    const WindowAverage average{unsigned(2 * radius + 1)};
    uchar *bits = alpha.bits();
    const qsizetype stride = alpha.bytesPerLine();
    for (int pass = 0; pass < 3; ++pass) {
        blurRows(bits, stride, area, radius, average);
        blurColumns(bits, stride, area, radius, average);
    }
    return alpha;
}
