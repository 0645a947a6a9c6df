// Where Windows paths lie on the disk, whatever names reach them: links, several drive letters
// or shares over one folder.
#pragma once

#include <QString>

namespace win {

// Whether two paths lie in one another on the disk: the same place, or one inside the other,
// with every link on the way resolved and a folder reached through several drives or shares
// taken as one. A path still to be made lies where its nearest existing parent leads. False
// when either cannot be resolved.
bool pathsOverlapOnDisk(const QString &a, const QString &b);

} // namespace win
