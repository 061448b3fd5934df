#pragma once
// One field description of a data set; also the first part of every query column.

#include <QString>

// Type code of a field, taken unchanged from the data JSON. Only 1 and 3 carry
// meaning; every other code, 0 included, means text. The fixed underlying type
// lets any code from the JSON be stored.
enum VXFieldType : int {
    VXFieldTypeText = 0,
    VXFieldTypeReal = 1,      // REAL column
    VXFieldTypeInteger = 3    // INTEGER column
};

class CVXRField
{
public:
    CVXRField() = default;
    CVXRField(const QString& strName, VXFieldType eType) : m_strName(strName), m_eType(eType) {}

    QString getName() const { return m_strName; }
    void setName(const QString& strName) { m_strName = strName; }
    // The alias, or the name while the alias is empty.
    QString getAlias() const { return m_strAlias.isEmpty() ? m_strName : m_strAlias; }
    void setAlias(const QString& strAlias) { m_strAlias = strAlias; }
    VXFieldType getType() const { return m_eType; }
    void setType(VXFieldType eType) { m_eType = eType; }
    int getActualSize() const { return m_nActualSize; }
    void setActualSize(int nSize) { m_nActualSize = nSize; }

private:
    QString m_strName;                    // also the table column name
    QString m_strAlias;
    VXFieldType m_eType = VXFieldTypeText;
    int m_nActualSize = 50;               // declared width; kept, never read
};
