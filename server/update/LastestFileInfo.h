/*
 * Carries one package record as plain values between the code that fills it and the code that
 * reads it. Setters store what they are given without checking it, getters return copies, and no
 * field affects another: setting a code or message leaves the success flag as it was.
 */
#pragma once
// The update server's description of the newest print client package.

#include <QString>
#include <QtGlobal>

class LastestFileInfo
{
public:
    QString getApplicationName() const { return m_strApplicationName; }
    void setApplicationName(const QString& strValue) { m_strApplicationName = strValue; }
    QString getExtension() const { return m_strExtension; }
    void setExtension(const QString& strValue) { m_strExtension = strValue; }
    // The digest stays text exactly as set, letter case included, so a comparison has to allow for
    // that.
    QString getFileMd5() const { return m_strFileMd5; }
    void setFileMd5(const QString& strValue) { m_strFileMd5 = strValue; }
    QString getFileName() const { return m_strFileName; }
    void setFileName(const QString& strValue) { m_strFileName = strValue; }
    quint64 getLastModified() const { return m_nLastModified; }
    void setLastModified(quint64 nValue) { m_nLastModified = nValue; }
    // One line per remark, each ended by "\n".
    QString getRemarks() const { return m_strRemarks; }
    // Replaces the whole text and adds no line end: remarks "a" and "b" must arrive already joined
    // as "a\nb\n".
    void setRemarks(const QString& strValue) { m_strRemarks = strValue; }
    quint64 getSize() const { return m_nSize; }
    void setSize(quint64 nValue) { m_nSize = nValue; }
    QString getVersion() const { return m_strVersion; }
    void setVersion(const QString& strValue) { m_strVersion = strValue; }
    bool getSuccess() const { return m_bSuccess; }
    void setSuccess(bool bValue) { m_bSuccess = bValue; }
    QString getCode() const { return m_strCode; }
    void setCode(const QString& strValue) { m_strCode = strValue; }
    QString getMsg() const { return m_strMsg; }
    void setMsg(const QString& strValue) { m_strMsg = strValue; }

private:
    QString m_strApplicationName;
    QString m_strExtension;
    QString m_strFileMd5;
    QString m_strFileName;
    quint64 m_nLastModified = 0;
    QString m_strRemarks;
    // Zero until set, so an unset size and a size of 0 read alike.
    quint64 m_nSize = 0;
    QString m_strVersion;
    // Starts true: a record reads as successful until setSuccess(false) is called.
    bool m_bSuccess = true;
    QString m_strCode;
    QString m_strMsg;
};
