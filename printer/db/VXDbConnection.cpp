/*
 * Defines the empty chain head and a constructor that ignores its arguments.
 */
#include "db/VXDbConnection.h"

VXDbConnection* g_pVXDbConnectionChain = nullptr;

VXDbConnection::VXDbConnection(short, const QString&, const QString&, const QString&, const QString&,
                               const QString&)
{
}
