#include "LayoutStore.h"

#include "GlobalData.h"
#include "VogDB.h"
#include "render/service/storedlayout.h"

namespace LayoutStore {

bool SaveColumn(const QString& strColumn, const QString& strXml)
{
    VogDB db;
    if (!db.Open() || !db.InitLocalDataTable())
        return false;
    const bool bStored = db.UpdateLocalData({{strColumn, strXml}}, {{QStringLiteral("key"), keyTempleta}}, true);
    db.Close();
    // The renderer may have remembered that this template had no layout.
    StoredLayout::Forget();
    return bStored;
}

}  // namespace LayoutStore
