#include "storedlayout.h"

#include "GlobalData.h"
#include "VogDB.h"
#include "xmlUtils.h"

namespace {

// The template key whose store row held no layout at the latest read; empty
// when nothing is remembered.
QString g_strKeyWithoutLayout;
bool g_bKeyWithoutLayoutKnown = false;

bool KnownWithoutLayout(const QString& strKey)
{
    return g_bKeyWithoutLayoutKnown && g_strKeyWithoutLayout == strKey;
}

}  // namespace

QString StoredLayout::Current()
{
    if (!globalData.positionXml.isEmpty() || KnownWithoutLayout(keyTempleta))
        return globalData.positionXml;

    VogDB db;
    // A store that cannot be opened or read leaves the layout out this time
    // only: the failure may pass, so it is not remembered.
    if (!db.Open())
        return globalData.positionXml;
    LocalData data;
    const bool bRead = db.ReadLocalData(&data, QStringLiteral("key = ?"), {keyTempleta});
    db.Close();
    if (!bRead)
        return globalData.positionXml;

    globalData.positionXml = data.getPrintObjInfo();
    if (globalData.positionXml.isEmpty()) {
        g_strKeyWithoutLayout = keyTempleta;
        g_bKeyWithoutLayoutKnown = true;
    }
    return globalData.positionXml;
}

void StoredLayout::Forget()
{
    g_strKeyWithoutLayout.clear();
    g_bKeyWithoutLayoutKnown = false;
}

ParsedLayout::ParsedLayout(const QString& strXml)
{
    QString strError;
    if (!strXml.isEmpty() && !CXmlUtils::ParseDocument(strXml, m_document, strError))
        m_document.clear();   // a layout that is not XML is left out, as if there were none
}

ParsedLayout ParsedLayout::Current()
{
    return ParsedLayout(StoredLayout::Current());
}

ParsedLayout::ParsedLayout(const ParsedLayout& other)
    : m_document(other.m_document.cloneNode(true).toDocument())
{
}

ParsedLayout& ParsedLayout::operator=(const ParsedLayout& other)
{
    m_document = other.m_document.cloneNode(true).toDocument();
    return *this;
}
