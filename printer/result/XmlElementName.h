#pragma once
// The result readers' test of the element a reader stands on, by its name.

#include <QLatin1String>
#include <QXmlStreamReader>

inline bool IsElement(const QXmlStreamReader& reader, const char* pszName)
{
    return reader.name() == QLatin1String(pszName);
}
