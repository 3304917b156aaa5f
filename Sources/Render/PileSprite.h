#pragma once

#include "Render/RockView.h"

#include <QByteArray>
#include <QImage>

#include <vector>

// A rock as the pile shows it: shaded from above inside its silhouette,
// leaning, with its soft shadow under it. Made once per look, size, face,
// seat lean and pixel density, and kept in the sprite cache.
struct PileSprite {
    RockImage rock;
    qreal lean = 0;
    qreal density = 1;

    // What identifies it in the sprite cache.
    QByteArray key() const;
    // Made anew; safe on any thread.
    QImage make() const;

    // Every sprite, in order, from the cache or made: those not cached yet
    // side by side, one maker per core with the calling thread among them,
    // and stored. A cold tall tower needs dozens, and each spends much of its
    // time waiting on the blends Qt hands to its own threads.
    static std::vector<QImage> cachedAll(const std::vector<PileSprite> &sprites);
};
