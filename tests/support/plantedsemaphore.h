#pragma once
// What another local user leaves for this user's store before this user's
// programs run: the key file QSystemSemaphore uses for this user's key, in the
// shared temporary folder, and a semaphore for its key whose count is 0, so
// that whoever takes it waits. Needs root: the other user's part runs in a
// child process with that user's ids. The object removes both when it goes.

#include "otheruser.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <sys/types.h>

namespace VogTest {

class PlantedSemaphore
{
public:
    struct Plan {
        bool bKeyFileOfOther = true;    // the key file is the other user's, else this user's own (in their group)
        int nKeyFileMode = 0644;        // the mode the key file is made with
        bool bMadeByOther = true;       // the semaphore is made by the other user, else by this user
        bool bHandedOver = false;       // its maker gives it away: to this user, or this user to the other (mode 0600)
        int nMode = 0666;               // the mode it is made with
    };

    static const uid_t kOtherUser = VogTest::kOtherUser;

    PlantedSemaphore() = default;
    ~PlantedSemaphore();
    PlantedSemaphore(const PlantedSemaphore&) = delete;
    PlantedSemaphore& operator=(const PlantedSemaphore&) = delete;

    // Removes what the store's programs left at the key file first: the
    // planted pair takes its place.
    bool Plant(const Plan& plan, QString& strError);
    void Remove();

private:
    QString m_strKeyFile;
};

// The system's semaphore sets used up by the other user: the limit on sets
// (SEMMNI in /proc/sys/kernel/sem) set a few above the sets made so far, and
// the other user's sets made up to it. Needs root in an IPC namespace of the
// test's own (run-isolated.sh). The other user's sets are removed and the
// limit is restored when the object goes.
class UsedUpSemaphoreSets
{
public:
    UsedUpSemaphoreSets() = default;
    ~UsedUpSemaphoreSets();
    UsedUpSemaphoreSets(const UsedUpSemaphoreSets&) = delete;
    UsedUpSemaphoreSets& operator=(const UsedUpSemaphoreSets&) = delete;

    // Sets the limit to the sets there are and nOthersSets more, which the
    // other user then makes; false with why.
    bool UseUp(int nOthersSets, QString& strError);
    // The other user removes one of their sets: one may be made again.
    void GiveOneBack();
    // The other user makes sets until no more can be made: how many, or -1
    // with why.
    int TakeWhatIsFree(QString& strError);

private:
    QByteArray m_savedLimits;   // as /proc/sys/kernel/sem read before; empty when not changed
    QList<key_t> m_othersKeys;
    key_t m_nextKey = 0x0ede0001;
};

}  // namespace VogTest
