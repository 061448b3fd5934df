#include "model/pages/VXPCellFields.h"

const QExplicitlySharedDataPointer<VXPCellFields::Data>& VXPCellFields::Defaults()
{
    // Never freed, so no cell can write into it: objects may still be
    // destroyed during static destruction.
    static const auto* pDefaults = new QExplicitlySharedDataPointer<Data>(new Data);
    return *pDefaults;
}
