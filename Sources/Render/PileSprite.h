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
    // From the sprite cache, made and stored first when missing.
    QImage cached() const;

    // Makes the sprites not cached yet side by side, one maker per core with
    // the calling thread among them, and stores them. A cold tall tower needs
    // dozens, and each spends much of its time waiting on the blends Qt hands
    // to its own threads. Returns once all are stored.
    static void makeMissing(const std::vector<PileSprite> &sprites);
};
