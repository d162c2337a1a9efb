// Leaks one object of our own on purpose. Under the sanitizer build the test passes only
// when the leak checker reports it: the system-library suppressions must never hide a
// leaked object of the program.
#include <QObject>

#include <cstdio>
#include <thread>

namespace {

class Forgotten : public QObject
{
public:
    Forgotten() { setObjectName(QStringLiteral("forgotten")); }
};

QObject* volatile sink = nullptr;

} // namespace

int main()
{
    // Made on a thread of its own, whose stack is gone before the check runs, so no stale
    // copy of the pointer keeps the object reachable.
    std::thread([] {
        sink = new Forgotten;
        sink = nullptr;
    }).join();
    std::puts("one object left behind");
    return 0;
}
