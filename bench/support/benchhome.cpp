/*
 * Points HOME at a temporary folder and builds the task store's tables there; && stops at the
 * first step that fails, so no table is made without an open store.
 */
#include "benchhome.h"

#include "VogDB.h"

#include <QDir>

#include <cstdio>

BenchHome::BenchHome()
{
    qputenv("HOME", m_home.path().toLocal8Bit());
}

bool BenchHome::MakeStore()
{
    VogDB db;
    return m_home.isValid() && db.Open() && db.InitRequestInfoTable() && db.InitLocalDataTable();
}

bool MakeOutputFolder(const QString& strFolder)
{
    if (QDir().mkpath(strFolder))
        return true;
    std::printf("the output folder %s cannot be made\n", qPrintable(strFolder));
    return false;
}
