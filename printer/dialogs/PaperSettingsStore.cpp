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
    // Named as a key: one made of the template's address in Base64 carries the
    // address's credentials, and the day log masks a key's value shaped so.
    qInfo().noquote() << "page settings for key:" << keyTempleta << strXml;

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

bool Stored(QString& strPaperInfo)
{
    VogDB db;
    if (!db.Open())
        return false;
    LocalData data;
    const bool bRead = db.ReadLocalData(&data, QStringLiteral("key = ?"), {keyTempleta});
    db.Close();
    if (bRead)
        strPaperInfo = data.getPaperInfo();
    return bRead;
}

}  // namespace PaperSettingsStore
