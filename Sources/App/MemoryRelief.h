#pragma once

// Tumbolt stays in the tray all day while its panel is open for seconds: what
// the panel's pictures needed (rock sprites for a whole tower, the decoded
// artwork, Qt's pixmap cache) is handed back once the panel hides, and again
// once after start-up, and the freed heap is returned to the system.

#include <QObject>

class QWidget;

class MemoryRelief : public QObject {
    Q_OBJECT
public:
    // Releases the caches every time `panel` hides; lives as its child.
    explicit MemoryRelief(QWidget *panel);

    // Drops the picture caches and trims the heap. The next paint makes
    // what it needs again.
    static void releaseCaches();

    // One heap for every thread, set before any thread starts. glibc gives
    // each thread that allocates a heap of its own, and what a heap once held
    // stays with it: the pile's sprite makers left 0.6 to 1 MB behind after
    // the tall tower closed. One heap, trimmed when the panel hides, does not.
    static void shareOneHeap();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
