/*
 * Keeps a list of owned fields and a name index beside it, which addField and removeAll change
 * together.
 */
#include "model/VXReport/VXRReport/data/CVXRFields.h"

CVXRFields::~CVXRFields()
{
    removeAll();
}

CVXRField* CVXRFields::getField(int nIndex) const
{
    if (nIndex < 0 || nIndex >= m_Fields.m_Items.size())
        return nullptr;
    return m_Fields.m_Items.at(nIndex);
}

int CVXRFields::getFieldIndex(const QString& strName) const
{
    // The empty name is never found, even when a field carries it.
    if (strName.isEmpty())
        return -1;
    return m_mapNameIndex.value(strName, -1);
}

void CVXRFields::addField(CVXRField* pField)
{
    // Must run before the append: the size is then the new field's position, 0 for the first.
    if (pField)
        m_mapNameIndex.insert(pField->getName(), m_Fields.m_Items.size());
    m_Fields.m_Items.append(pField);
}

void CVXRFields::removeAll()
{
    m_mapNameIndex.clear();
    m_Fields.removeAll();
}
