#pragma once
// One column of the current result of a data-access object, and their list.

#include "model/CObjectArray.h"
#include "model/VXReport/VXRReport/data/CVXRField.h"

#include <QVariant>

// A field description (name, alias, type) with the column's values. Values
// come as the in-memory query gives them: integers as qlonglong, reals as
// double, texts as QString, a database NULL as a null QString.
class CVXField : public CVXRField
{
public:
    QVariant Value;        // the column's value in the current row
    QVariant PrevValue;    // the value Value had before the last MoveNext
    QVariant SavedValue;   // Value, held aside while Begin_PrevValues has put PrevValue in its place
};

// Owning list of the columns; destroying it deletes them.
class CVXFields : public CObjectArray<CVXField*>
{
};
