#pragma once

#include <QImage>

// A soft copy of a picture's alpha channel: three box blurs of the given
// radius, along the rows and then down the columns each time, close to a
// Gaussian. Beyond the picture's edge the edge pixels repeat; each window's
// average rounds down. The pile's shadows are made from it.
struct AlphaBlur {
    int radius = 0;

    // An Alpha8 picture of the same size.
    QImage blurred(const QImage &image) const;
};
