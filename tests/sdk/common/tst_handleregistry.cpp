// Opaque handles of the stand-ins: tokens never reused, refused when stale, foreign or of
// another kind, numbered for call logs.
#include "handleregistry.h"

#include <QtTest>

using standin::HandleRegistry;

class TestHandleRegistry : public QObject
{
    Q_OBJECT

private slots:
    void staleForeignAndOtherKinds()
    {
        HandleRegistry<int> cameras(0x11), writers(0x22);
        void* a = cameras.add(std::make_shared<int>(1));
        void* b = cameras.add(std::make_shared<int>(2));
        void* w = writers.add(std::make_shared<int>(3));
        QVERIFY(a && b && a != b);
        QCOMPARE(*cameras.find(b), 2);
        QVERIFY(!cameras.find(w)); // a writer's handle given to a camera entry
        QVERIFY(!cameras.find(nullptr));
        int local = 0;
        QVERIFY(!cameras.find(&local));
        QCOMPARE(*cameras.take(a), 1);
        QVERIFY(!cameras.find(a)); // stale
        QVERIFY(!cameras.take(a));
        void* c = cameras.add(std::make_shared<int>(4));
        QVERIFY(c != a); // never reused
        QCOMPARE(cameras.takeAll().size(), size_t(2));
        QVERIFY(!cameras.find(b) && !cameras.find(c));
    }

    void serialsNumberTheHandlesMade()
    {
        HandleRegistry<int> cameras(0x5A), other(0x5B);
        void* first = cameras.add(std::make_shared<int>(0));
        void* second = cameras.add(std::make_shared<int>(0));
        QCOMPARE(cameras.serial(first), uint64_t(1));
        QCOMPARE(cameras.serial(second), uint64_t(2));
        cameras.take(first);
        QCOMPARE(cameras.serial(first), uint64_t(1)); // a closed handle keeps its number in logs
        QCOMPARE(cameras.serial(other.add(std::make_shared<int>(0))), uint64_t(0));
        QCOMPARE(cameras.serial(static_cast<char*>(second) + 1), uint64_t(0));
        QCOMPARE(cameras.serial(static_cast<char*>(second) + 16), uint64_t(0)); // not made yet
        QCOMPARE(cameras.serial(nullptr), uint64_t(0));
    }
};

QTEST_APPLESS_MAIN(TestHandleRegistry)
#include "tst_handleregistry.moc"
