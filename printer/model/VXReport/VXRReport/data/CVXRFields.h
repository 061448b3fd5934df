#pragma once
// The field list of a data set with its index by name.

#include "model/CObjectArray.h"
#include "model/VXReport/VXRReport/data/CVXRField.h"

#include <QMap>
#include <QString>

class CVXRFields
{
public:
    CVXRFields() = default;
    ~CVXRFields();
    CVXRFields(const CVXRFields&) = delete;
    CVXRFields& operator=(const CVXRFields&) = delete;

    // The owning list itself, in the order of the data JSON.
    CObjectArray<CVXRField*>& getFields() { return m_Fields; }
    const CObjectArray<CVXRField*>& getFields() const { return m_Fields; }
    // The field at nIndex, or null outside 0 .. count - 1.
    CVXRField* getField(int nIndex) const;
    // Position of the field with exactly that name (the last of several);
    // -1 for the empty name or an unknown one.
    int getFieldIndex(const QString& strName) const;
    // Takes ownership; a null pointer is appended too but not indexed.
    void addField(CVXRField* pField);
    // Forgets the index and deletes every field.
    void removeAll();

private:
    CObjectArray<CVXRField*> m_Fields;   // owning
    QMap<QString, int> m_mapNameIndex;   // exact name -> position
};
