#pragma once

#include <QList>

// Other running copies of this program, found in /proc. A copy that runs
// while its data document is deleted would write it back on its next change.
namespace RunningInstances {
// The process ids of the other processes of this real user that run the same
// executable as this process, in no particular order. An instance started
// before its binary was rebuilt or reinstalled still counts. Processes whose
// entries cannot be read (other users', ones that just ended) are left out.
QList<qint64> others();
} // namespace RunningInstances
