#include "benchhome.h"

#include "VogDB.h"

BenchHome::BenchHome()
{
    qputenv("HOME", m_home.path().toLocal8Bit());
}

bool BenchHome::MakeStore()
{
    VogDB db;
    return m_home.isValid() && db.Open() && db.InitRequestInfoTable() && db.InitLocalDataTable();
}
