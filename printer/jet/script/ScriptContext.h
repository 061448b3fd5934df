#pragma once
// Values behind some of the script engine's system variables.

#include <QString>

class CScriptParser;

// Read once, when the system variables are first set; nothing changes them
// during a run.
class CScriptContext
{
public:
    explicit CScriptContext(CScriptParser* pParser);
    virtual ~CScriptContext();
    CScriptContext(const CScriptContext&) = delete;
    CScriptContext& operator=(const CScriptContext&) = delete;

    void setPage(int nPage) { m_nPage = nPage; }
    int getPage() const { return m_nPage; }
    void setPages(int nPages) { m_nPages = nPages; }
    int getPages() const { return m_nPages; }

    void setRecordSequence(int n) { m_nRecordSequence = n; }
    int getRecordSequence() const { return m_nRecordSequence; }
    void setGroupSequence(int n) { m_nGroupSequence = n; }
    int getGroupSequence() const { return m_nGroupSequence; }
    void setGroupRecordSequence(int n) { m_nGroupRecordSequence = n; }
    int getGroupRecordSequence() const { return m_nGroupRecordSequence; }

    void setHPage(int n) { m_nHPage = n; }
    int getHPage() const { return m_nHPage; }
    void setHPages(int n) { m_nHPages = n; }
    int getHPages() const { return m_nHPages; }

    void setPrintDate(const QString& strDate) { m_strPrintDate = strDate; }
    QString getPrintDate() const { return m_strPrintDate; }
    void setParameterScheme(const QString& strScheme) { m_strParameterScheme = strScheme; }
    QString getParameterScheme() const { return m_strParameterScheme; }

    CScriptParser* getParser() const { return m_pParser; }

private:
    int m_nPage = 1;
    int m_nPages = 1;
    int m_nRecordSequence = 0;
    int m_nGroupSequence = 0;
    int m_nGroupRecordSequence = 0;
    int m_nHPage = 0;
    int m_nHPages = 0;
    QString m_strPrintDate;          // the day the context was made, Qt's text date form
    QString m_strParameterScheme;
    CScriptParser* m_pParser;        // the host that owns this context
};
