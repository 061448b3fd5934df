#pragma once
// The page settings remembered per template in vog_localdata.

class Paper;
class QString;

namespace PaperSettingsStore {

// Stores the paper XML with printer names as paperInfo and the paper's raw XML
// as rawPaperInfo under the current template key, inserting the row when
// missing. False when the store cannot be opened or written; callers go on.
bool Save(Paper& paper);

// The stored paperInfo of the current template key: empty when no row exists.
// False when the store cannot be opened or read; the table is not created.
bool Stored(QString& strPaperInfo);

}  // namespace PaperSettingsStore
