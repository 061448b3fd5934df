#pragma once
// What another local user leaves for this user's store before this user's
// programs run: the key file QSystemSemaphore uses for this user's key, in the
// shared temporary folder, and a semaphore for its key whose count is 0, so
// that whoever takes it waits. Needs root: the other user's part runs in a
// child process with that user's ids. The object removes both when it goes.

#include "otheruser.h"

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

}  // namespace VogTest
