#include "dialogs/PaperSettingsStore.h"

#include "GlobalData.h"
#include "PrintObject/Paper.h"
#include "VogDB.h"

#include <QDebug>

namespace PaperSettingsStore {

bool Save(Paper& paper)
{
    QString strXml;
    paper.Write(strXml, true);
    qInfo().noquote() << "page settings for" << keyTempleta << strXml;

    VogDB db;
    if (!db.Open() || !db.InitLocalDataTable())
        return false;
    QMap<QString, QVariant> set;
    set.insert(QStringLiteral("rawPaperInfo"), paper.getRawXml());
    set.insert(QStringLiteral("paperInfo"), strXml);
    QMap<QString, QVariant> where;
    where.insert(QStringLiteral("key"), keyTempleta);
    const bool bStored = db.UpdateLocalData(set, where, true);
    db.Close();
    return bStored;
}

}  // namespace PaperSettingsStore
