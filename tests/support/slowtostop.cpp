// slowtostop [milliseconds]
// A program one thread of which cannot stop for a while, as a debugger or a
// loaded machine can find one: it waits for a child it started with vfork,
// as a program that starts another does, and that wait gives way to a stop
// signal only once the child has ended. The child says "ready" once the
// wait has begun and ends after the milliseconds given (1000 unless given).

#include <cstdlib>
#include <ctime>
#include <thread>
#include <unistd.h>

namespace {

void WaitForSlowChild(long nMilliseconds)
{
    if (::vfork() == 0) {
        // Only calls that touch no memory of the parent's: it is shared.
        static const char kReady[] = "ready\n";
        if (::write(STDOUT_FILENO, kReady, sizeof kReady - 1) < 0)
            ::_exit(1);
        const timespec wait{nMilliseconds / 1000, (nMilliseconds % 1000) * 1000000};
        ::nanosleep(&wait, nullptr);
        ::_exit(0);
    }
    for (;;)
        ::pause();
}

}  // namespace

int main(int argc, char** argv)
{
    const long nMilliseconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000;
    std::thread slow(WaitForSlowChild, nMilliseconds);
    slow.join();
    return 0;
}
