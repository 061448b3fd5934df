// Layout steps of the report road: section preparation, the report query,
// group queries, page making and the detail band. Until they are built each
// answers "done" without laying anything out, so the pipeline runs its fixed
// order and ends the run with its event.

#include "jet/VXR/VXRJet.h"

void CVXRJet::ForceModifyDBAbdSQL() {}

short CVXRJet::DB_Ref(CVXRJetInfo*, long&, const QString&, bool)
{
    return 0;
}

short CVXRJet::DB_ParseSQLParas(CVXRJetInfo*, long&, CVXDb*, const QString&)
{
    return 0;
}

short CVXRJet::FillInfo_Sections(CVXRJetInfo*, long&)
{
    return 0;
}

short CVXRJet::FillInfo_Groups(CVXRJetInfo*, long&)
{
    return 0;
}

short CVXRJet::DB_Sort(CVXRJetInfo*, long&)
{
    return 0;
}

short CVXRJet::DB_Open(CVXRJetInfo*, long&)
{
    return 0;
}

void CVXRJet::JET_Detail_NewPage(CVXRJetInfo*) {}

short CVXRJet::JET_Detail(CVXRJetInfo*, long&)
{
    return 0;
}

short CVXRJet::JET_Making_ReportHeader(CVXRJetInfo*, long&)
{
    return 0;
}

short CVXRJet::JET_Making_Detail(CVXRJetInfo*, long&, long&, VXPObjectList&)
{
    return 0;
}

short CVXRJet::JET_Making_ReportFooter(CVXRJetInfo*, long&, long&, VXPObjectList&)
{
    return 0;
}
