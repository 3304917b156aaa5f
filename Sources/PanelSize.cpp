/*
 * Reads the panel's zoom from the environment and works out its tall height.
 */
#include "PanelSize.h"

#include <algorithm>
#include <cmath>

qreal PanelSize::zoomFrom(const QString &value)
{
    bool ok = false;
    const double v = value.trimmed() == value ? value.toDouble(&ok) : 0;
    if (!ok || !(v >= 1.0 && v <= 4.0))
        return 1.0;
    return v;
}

qreal PanelSize::zoom()
{
    static const qreal value = zoomFrom(qEnvironmentVariable("TUMBOLT_ZOOM"));
    return value;
}

qreal PanelSize::tallHeight(qreal visibleHeight)
{
    // A visible height of 1080 gives 720; 600 gives 400, which is raised to 470.
    return std::max(height, std::round(visibleHeight * 0.6666666666666666));
}
