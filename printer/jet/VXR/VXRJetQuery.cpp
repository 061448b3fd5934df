// The report query: pointed at the in-memory table, taken into the run, its
// parameters replaced, sorted for the groups and opened, with the copies that
// aggregates and group totals query.

#include "jet/VXR/VXRJet.h"

#include "QVariantUtils.h"
#include "db/CVOGSqlite.h"
#include "db/CVXDb.h"
#include "db/CVXField.h"
#include "jet/VXR/VXRJetSql.h"
#include "jet/VXR/script/VXRScriptParser.h"
#include "model/VXReport/VXRReport/CVXRReport.h"
#include "model/VXReport/VXRReport/CVXRSection.h"
#include "model/pages/CVXRCache.h"

#include <QDateTime>
#include <QtDebug>

#include <exception>
#include <stdexcept>

namespace {

// The table name must match the one that the in-memory database was filled under.
const QString kMemoryTableQuery = QStringLiteral("select * from t_vogPrint");

// Milliseconds from the same clock that JET_Making_NewPage reads, so its first page time can be
// taken from the start stored here.
qint64 NowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

}  // namespace

// Changes the template's own database object, so it has to run before the steps that read the
// query from it. Without a template or database object it does nothing.
void CVXRJet::ForceModifyDBAbdSQL()
{
    if (!m_pVXRReport || !m_pVXRReport->Db)
        return;
    // Whatever query the template carried, the records come from the table.
    m_pVXRReport->Db->setType(VXDBTypeSqliteMemory);
    m_pVXRReport->Db->setSql(kMemoryTableQuery);
}

// Links the run to the template's database object and copies the query settings into the run and
// the parser. A report without a database object still returns 0 and goes on without records. The
// text parameter is not used.
short CVXRJet::DB_Ref(CVXRJetInfo* pJetInfo, long& lPage, const QString&, bool bSilence)
{
    try {
        // The throw is caught below in this same method, so a missing run state or template ends
        // with status 9 instead of leaving the method.
        if (!pJetInfo || !pJetInfo->m_pReport)
            throw std::runtime_error("no run state or no report template");
        pJetInfo->m_pDb = pJetInfo->m_pReport->Db;
        CVXDb* pDb = pJetInfo->m_pDb;
        if (!pDb)
            return 0;
        // The connection has to be pointed at the in-memory database before the query is opened.
        // The aggregate and group copies in DB_Open get the same treatment.
        if (pDb->Sqlite)
            pDb->Sqlite->setMomeryDb(m_pMemoryDB);
        pDb->setSilence(bSilence);

        pJetInfo->m_bNestSQL = pJetInfo->m_pReport->getNestSQL();
        pJetInfo->m_lSQLOptions = static_cast<long long>(pJetInfo->m_pReport->getSQLOptionDefault());
        if (pJetInfo->m_pScriptParser) {
            pJetInfo->m_pScriptParser->m_bNestSQL = pJetInfo->m_bNestSQL;
            pJetInfo->m_pScriptParser->m_lSQLOptions = static_cast<long>(pJetInfo->m_lSQLOptions);
        }
        if (pDb->getSql().isEmpty()) {
            // A null m_pDb marks a run without a query: DB_Sort and DB_Open then return 0 at once.
            pJetInfo->m_pDb = nullptr;
            qCritical().noquote() << "SQL is empty";
        }
        return 0;
    } catch (const std::exception& e) {
        qCritical().noquote() << "\r\nDB_Ref:" << e.what();
    } catch (...) {
    }
    const QString strText = QStringLiteral("JET_ERR_UNEXPECTED in DB_Ref");
    ErrReport(pJetInfo, lPage, strText);
    qCritical().noquote() << strText;
    return 9;
}

// Text passed in takes the place of the stored query, and blank text counts as none. The result is
// written back to the database object, so the original placeholders are gone afterwards.
short CVXRJet::DB_ParseSQLParas(CVXRJetInfo*, long&, CVXDb* pDb, const QString& strSqlParas)
{
    if (!pDb)
        return 0;
    QString strSource = strSqlParas.trimmed();
    if (strSource.isEmpty())
        strSource = pDb->getSql();
    // The parser's parameter records are never filled in a run, so every
    // {name} finds no value and is removed.
    const QString strOutput = ReplaceSqlParameters(strSource, nullptr);
    pDb->setSql(strOutput);
    qDebug().noquote() << strOutput;
    return 0;
}

// Builds the sort from the groups in their order, so the first group sorts first. Groups with
// alias Dept and sort 1, then Name and sort 2, give "Dept ASC,Name DESC".
short CVXRJet::DB_Sort(CVXRJetInfo* pJetInfo, long& lPage)
{
    try {
        if (!pJetInfo || !pJetInfo->m_pDb)
            return 0;
        QString strSort;
        for (const JETGroupLayout* pGroup : pJetInfo->m_Groups.m_Items) {
            // A group without a group expression, or with a sort other than 1 or 2, adds nothing
            // to the sort.
            if (!pGroup || pGroup->m_strGroupBy.isEmpty() || (pGroup->m_nSort != 1 && pGroup->m_nSort != 2))
                continue;
            if (!strSort.isEmpty())
                strSort += QLatin1Char(',');
            strSort += pGroup->m_strGroupByAlias;
            strSort += pGroup->m_nSort == 1 ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
        }
        // Records come back group by group.
        pJetInfo->m_pDb->setSort(strSort);
        return 0;
    } catch (const std::exception& e) {
        qCritical().noquote() << "\r\nDB_Sort:" << e.what();
    } catch (...) {
    }
    const QString strText = QStringLiteral("JET_ERR_UNEXPECTED in DB_Sort");
    ErrReport(pJetInfo, lPage, strText);
    qCritical().noquote() << strText;
    return 9;
}

// Opens the main query, then prepares the copies used for aggregates and for each group. A query
// that fails to open and one without records both return 0, so a caller cannot tell them apart by
// the status; the failure is recorded through NoteFailure with code 8. Only a missing run state or
// an exception returns 9.
short CVXRJet::DB_Open(CVXRJetInfo* pJetInfo, long& lPage)
{
    qDebug().noquote() << "enter CVXRJet::DB_Open";
    if (!pJetInfo)
        return 9;
    CVXDb* pDb = pJetInfo->m_pDb;
    if (!pDb)
        return 0;
    try {
        qDebug().noquote() << "Before Open_Inter";
        qDebug().noquote() << "try to open the main query";
        pJetInfo->m_lQueryStart = NowMs();
        // The record walk converts only the columns the template can see;
        // the group columns are read as soon as their index is looked up.
        if (CVXRScriptParser* pParser = pJetInfo->m_pScriptParser)
            pDb->SetColumnFilter([pParser](const QString& strAlias) { return pParser->ReadsField(strAlias); });
        qDebug().noquote() << "Open_Inter in DB_Open";
        QString strError;
        if (!OpenTimed(pJetInfo, pDb, strError, true)) {
            qInfo().noquote() << "主记录打开失败 In DB_OPEN";
            const QString strSql = pDb->GetInterSql();
            // With the query text known, the message holds both cause and query and is also
            // reported. Without it only the plain error is noted for the run.
            if (!strSql.isEmpty()) {
                // Names the cause and the query only: no server, user or connection text.
                const QString strMessage = QStringLiteral("System operation failure report: \r\n\r\n 『Cause』") +
                                           QStringLiteral("\r\n") + strError +
                                           QStringLiteral("\r\n\r\n『SQL』") + QStringLiteral("\r\n") + strSql;
                qInfo().noquote() << strMessage;
                ErrReport(pJetInfo, lPage, strMessage);
                pJetInfo->NoteFailure(8, strMessage);
            } else {
                pJetInfo->NoteFailure(8, strError);
            }
            return 0;   // the layout goes on without records
        }

        qDebug().noquote() << "Open_Inter Finished in DB_Open";
        // The opening time must be taken before m_lQueryStart is set again below. From then on
        // that field is the starting point for the first page time.
        const qint64 lElapsed = NowMs() - pJetInfo->m_lQueryStart;
        if (pJetInfo->m_pCache)
            pJetInfo->m_pCache->setDuration_MainQueryOpen(static_cast<long>(lElapsed));
        qDebug().noquote() << "After Open_Inter. Open recordset successfully.";
        qInfo().noquote() << QStringLiteral("Main query time %1 ms.").arg(lElapsed);
        pJetInfo->m_lQueryStart = NowMs();
        // The remark text is collected here and placed on page 1 by the report footer, if page 1
        // is still open at that point.
        pJetInfo->m_strRemark += QStringLiteral("\r\nRecordset opened successfully: \r\n") + pDb->GetInterSql();

        // The row count, not IsEOF: a fresh empty result does not report its end.
        long lCount = 0;
        pDb->GetCount(lCount);
        CVXFields* pFields = nullptr;
        pDb->GetFields(&pFields);
        CVXRScriptParser* pParser = pJetInfo->m_pScriptParser;
        // The parser gets the fields before the row count is tested, so it also has them for an
        // empty result.
        if (pParser)
            pParser->updateFieldValue(pFields);

        // An empty result returns before the aggregate and group copies are made, so later code
        // may find m_pAggregateDb still null.
        if (lCount <= 0) {
            qDebug().noquote() << "记录数为零 In DB_OPEN";
            pJetInfo->m_strRemark += QStringLiteral("\r\nThe number of records is zero");
            if (!pDb->GetInterSql().isEmpty())
                qInfo().noquote() << "The number of records in DB_Open is zero! SQL is:" << pDb->GetInterSql();
            return 0;
        }

        qDebug().noquote() << "GetValues in DB_Open";
        // The aggregate copy is made once per run state. When DB_Open runs again on the same
        // state, the existing object is used as it is, apart from its filter and sort.
        if (!pJetInfo->m_pAggregateDb) {
            auto* pAggregate = new CVXDb;
            pJetInfo->m_pAggregateDb = pAggregate;
            if (pAggregate->Sqlite)
                pAggregate->Sqlite->setMomeryDb(m_pMemoryDB);
            pDb->Copy(pAggregate);
        }
        if (pParser) {
            pParser->m_pVXDb = pDb;
            pParser->m_pAggregateDb = pJetInfo->m_pAggregateDb;
        }
        // Filter and sort are cleared before the group copies are taken below, so each group copy
        // also starts from all records.
        pJetInfo->m_pAggregateDb->setFilter(QString());
        pJetInfo->m_pAggregateDb->setSort(QString());

        qDebug().noquote() << "getGroups in DB_Open";
        CVXRReport* pReport = pJetInfo->m_pReport;
        if (pReport && !pReport->Groups.m_Items.isEmpty()) {
            pDb->GetFields(&pFields);
            for (int i = 0; i < pJetInfo->m_Groups.m_Items.size(); ++i) {
                JETGroupLayout* pGroup = pJetInfo->m_Groups.m_Items.at(i);
                // Layout groups and template groups are matched by index, and a layout group
                // without a template partner is skipped.
                if (!pGroup || i >= pReport->Groups.m_Items.size() || !pReport->Groups.m_Items.at(i))
                    continue;
                if (!pGroup->m_strGroupBy.isEmpty()) {
                    long lIndex = -1;
                    long lType = 0;
                    pDb->GetFieldIndex(pGroup->m_strGroupByAlias, lIndex, lType);
                    pGroup->m_lFieldIndex = lIndex;
                    // The type is taken over only when the index lies inside the field list. For
                    // an alias that is not found, the group keeps its earlier field type.
                    if (pFields && lIndex >= 0 && lIndex < pFields->m_Items.size() && pFields->m_Items.at(lIndex))
                        pGroup->m_nFieldType = static_cast<int>(pFields->m_Items.at(lIndex)->getType());
                }
                // A batch object left by an earlier phase is replaced, not leaked.
                delete pGroup->m_pBatchDb;
                pGroup->m_pBatchDb = new CVXDb;
                if (pGroup->m_pBatchDb->Sqlite)
                    pGroup->m_pBatchDb->Sqlite->setMomeryDb(m_pMemoryDB);
                pJetInfo->m_pAggregateDb->Copy(pGroup->m_pBatchDb);
            }
        }
        qDebug().noquote() << "End of DB_Open";
        return 0;
    } catch (const std::exception& e) {
        qCritical().noquote() << "\r\nDB_Open:" << e.what();
    } catch (...) {
    }
    const QString strText = QStringLiteral("JET_ERR_UNEXPECTED in DB_Open");
    ErrReport(pJetInfo, lPage, strText);
    qCritical().noquote() << strText;
    return 9;
}

// Collects the batch fields of a band's objects into a linked list and has the parser open their
// queries. JET_Making_ReportFooter calls it before calculating its band. Without a parser nothing
// is done.
void CVXRJet::BatchSQL_Making_Section(CVXRJetInfo* pJetInfo, CVXObjects* pObjects)
{
    if (!pJetInfo || !pJetInfo->m_pScriptParser)
        return;
    CVXRScriptParser* pParser = pJetInfo->m_pScriptParser;
    pParser->OpenBatchSQL(nullptr);
    BatchField* pHead = nullptr;
    // The head pointer is passed by address because the list starts out empty. If nothing is added
    // it stays null, and null goes to the next call.
    AppendToBatchFields(&pHead, pObjects);
    pParser->OpenBatchSQL(pHead);
    // The list lives only for this call, so the parser must not hold on to its entries after
    // OpenBatchSQL returns.
    FreeBatchFields(pHead);
}
