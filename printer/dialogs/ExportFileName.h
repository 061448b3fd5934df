#pragma once
// The file name an export proposes from the task's title.

#include <QString>

namespace ExportFileName {

// The title as a plain file name: "/", "\" and control characters become "_",
// leading dots and blanks go, the length is capped; "report" when nothing is
// left. So a title cannot name a file outside the export folder.
QString SafeBaseName(const QString& strTitle);

}  // namespace ExportFileName
