#pragma once
// A temporary HOME with an empty task store of its own. The renderer reads and
// writes the store under HOME, and a benchmark must keep off the user's own.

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
