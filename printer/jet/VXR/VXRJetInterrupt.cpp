// Stopping SQL on the run's connection: an aggregate or a group query is SQL
// from the template, and SQLite never looks at the engine's cancel flag.

#include "jet/VXR/VXRJet.h"

#include "db/CVXDb.h"
#include "db/memoryDB/CSqliteMemoryDB.h"
#include "jet/VXR/VXRJetSql.h"
#include "jet/VXR/script/VXRScriptParser.h"

#include <QSqlDriver>
#include <QtDebug>

#include <sqlite3.h>

#include <optional>

namespace {

// Virtual machine steps between two looks at the stop signal.
const int kStepsPerCheck = 1000;

int StopQuery(void* pJet)
{
    return static_cast<const CVXRJet*>(pJet)->ShouldStopSql() ? 1 : 0;
}

}  // namespace

bool CVXRJet::ShouldStopSql() const
{
    // The time limit of the evaluation that runs the SQL counts too.
    return IsCancelled() || (m_pScriptParser && m_pScriptParser->ShouldStop());
}

void CVXRJet::InstallQueryInterrupt()
{
    const QSqlDatabase db = m_pMemoryDB ? m_pMemoryDB->database() : QSqlDatabase();
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        qCritical().noquote() << "\r\nCVXRJet: no SQLite handle; queries of this run cannot be stopped";
        return;
    }
    sqlite3* pDb = *static_cast<sqlite3* const*>(handle.constData());
    if (pDb)
        sqlite3_progress_handler(pDb, kStepsPerCheck, &StopQuery, this);
}

bool OpenTimed(CVXRJetInfo* pJetInfo, CVXDb* pDb, QString& strError, bool bCounted)
{
    CVXRScriptParser* pParser = pJetInfo ? pJetInfo->m_pScriptParser : nullptr;
    std::optional<CScriptParser::TimedWork> timed;
    if (pParser)
        timed.emplace(*pParser);
    return bCounted ? pDb->Open_Inter(strError) : pDb->Open_Uncounted(strError);
}
