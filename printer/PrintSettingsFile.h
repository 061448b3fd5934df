#pragma once
// The last printer choice of a direct print, kept in ~/.vogprint/VogPrint.ini
// (Qt's INI format), so that later tasks of the same batch print without asking.

#include <QString>

class PrintSettingsFile
{
public:
    struct Choice
    {
        QString strBatch;     // batch of the task that made the choice; may be empty
        QString strPrinter;   // system name of the chosen printer
        bool bGrid = false;   // grid lines printed
    };

    static QString Path();
    // False when the file does not exist; a missing key reads empty or false.
    static bool Read(Choice& choice);
    // Creates the folder when missing. Other keys of the file stay.
    static void Write(const Choice& choice);
};
