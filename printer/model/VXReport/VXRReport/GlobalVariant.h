#pragma once
// Template variables and script functions.

#include "model/CObjectArray.h"

#include <QString>
#include <QVariant>

// One template variable (also a variable of a book paper). Found by name
// without regard to case; Title and Type are stored but never read.
class GlobalVariant
{
public:
    QString getName() const { return m_strName; }
    void setName(const QString& strName) { m_strName = strName; }
    QString getTitle() const { return m_strTitle; }
    void setTitle(const QString& strTitle) { m_strTitle = strTitle; }
    short getType() const { return m_nType; }
    void setType(short nType) { m_nType = nType; }
    const QVariant& getValue() const { return m_value; }
    void setValue(const QVariant& value) { m_value = value; }

private:
    QString m_strName;
    QString m_strTitle;
    short m_nType = 0;
    QVariant m_value;   // invalid until set; readers store text
};

// One script function of a template; nothing reads them.
class GlobalFunction
{
public:
    QString getName() const { return m_strName; }
    void setName(const QString& strName) { m_strName = strName; }
    QString getContent() const { return m_strContent; }
    void setContent(const QString& strContent) { m_strContent = strContent; }

private:
    QString m_strName;
    QString m_strContent;
};

typedef CObjectArray<GlobalVariant*> CVXVariants;

// First non-null variable whose name equals strName ignoring case, or null.
GlobalVariant* FindVariant(const CObjectArray<GlobalVariant*>& variants, const QString& strName);
