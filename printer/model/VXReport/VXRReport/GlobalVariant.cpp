#include "model/VXReport/VXRReport/GlobalVariant.h"

GlobalVariant* FindVariant(const CObjectArray<GlobalVariant*>& variants, const QString& strName)
{
    // Walks a copy of the pointer vector: callers may append while holding the result.
    const QVector<GlobalVariant*> items = variants.m_Items;
    for (GlobalVariant* pVariant : items) {
        if (pVariant && pVariant->getName().compare(strName, Qt::CaseInsensitive) == 0)
            return pVariant;
    }
    return nullptr;
}
