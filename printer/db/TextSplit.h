#pragma once
// Splitting of a text at a separator, for the SQL pieces that the data-access
// object and the script engine build (parameters name=value, aggregate
// arguments a,b). Callers first ask GetTableDimension for the number of
// pieces and pass it as the maximum to FillTableInfo.

#include <QString>
#include <QVector>

// Number of places of the separator in the text plus 1; 0 for an empty text.
// An empty separator stands for "|". Places are found without regard to
// letter case, resuming one character after each place found.
int GetTableDimension(const QString& strText, const QString& strSeparator);

// Appends the pieces of the text to the list: the first piece is the text
// before the first separator. nCount ends as the number of pieces; when the
// maximum stops the split, it ends one above the maximum.
void FillTableInfo(QVector<QString>& list, const QString& strText, unsigned int nMax,
                   unsigned int& nCount, const QString& strSeparator);
