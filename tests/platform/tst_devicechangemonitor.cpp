// Device changes: a burst of events is one change; changes apart are reported apart.
#include "devicechangemonitor.h"

#include <QtTest>

class TestDeviceChangeMonitor : public QObject
{
    Q_OBJECT

private slots:
    void burstIsOneChange()
    {
        DeviceChangeMonitor monitor;
        QSignalSpy changed(&monitor, &DeviceChangeMonitor::devicesChanged);
        // One burst, closer together than the merge interval whatever the machine's load.
        for (int i = 0; i < 20; ++i)
            monitor.notifyChange();
        QVERIFY(changed.wait(2000));
        QTest::qWait(DeviceChangeMonitor::mergeMilliseconds + 100);
        QCOMPARE(changed.count(), 1);
    }

    void separateChanges()
    {
        DeviceChangeMonitor monitor;
        QSignalSpy changed(&monitor, &DeviceChangeMonitor::devicesChanged);
        monitor.notifyChange();
        QVERIFY(changed.wait(2000));
        monitor.notifyChange();
        QVERIFY(changed.wait(2000));
        QCOMPARE(changed.count(), 2);
    }
};

QTEST_MAIN(TestDeviceChangeMonitor)
#include "tst_devicechangemonitor.moc"
