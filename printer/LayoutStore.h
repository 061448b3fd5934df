#pragma once
// The edited-object layouts remembered per template in vog_localdata.

#include <QString>

namespace LayoutStore {

// Sets one layout column of the current template's row ("printObjInfo" for
// the edited layout, "rawPrintObjInfo" for the unedited one), inserting the
// row when missing. False when the store cannot be opened or written (the
// store logs why); callers go on without it.
bool SaveColumn(const QString& strColumn, const QString& strXml);

}  // namespace LayoutStore
