#pragma once
// A temporary HOME with an empty task store of its own. The renderer reads and
// writes the store under HOME, and a benchmark must keep off the user's own.
// Also the folder where a benchmark keeps its output for a person to look at.

#include <QString>
#include <QTemporaryDir>

class BenchHome
{
public:
    // Points HOME at the temporary folder; make it before the application.
    BenchHome();

    // Makes the store and its tables; after the application, which loads the
    // database driver. False when it cannot be made.
    bool MakeStore();

private:
    QTemporaryDir m_home;
};

// Makes the folder the benchmark keeps its output in, when it is missing;
// false, after saying why, when it cannot be made.
bool MakeOutputFolder(const QString& strFolder);
