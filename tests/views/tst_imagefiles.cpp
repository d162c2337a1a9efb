// The suffix check of save paths.
#include "imagefiles.h"

#include <QtTest>

class TestImageFiles : public QObject
{
    Q_OBJECT

private slots:
    void imageFilter_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("filter");
        const QString kept = QStringLiteral("*.png");
        QTest::newRow("jpg") << "/a/b.jpg" << true << kept;
        QTest::newRow("jpeg") << "/a/b.jpeg" << true << kept;
        QTest::newRow("tif") << "b.tif" << true << kept;
        QTest::newRow("tiff") << "b.tiff" << true << kept;
        QTest::newRow("png") << "b.x.png" << true << kept;
        QTest::newRow("fits") << "/a/b.fits" << false << "*.fits";
        QTest::newRow("capitals") << "/a/b.JPG" << false << "*.JPG";
        QTest::newRow("bmp") << "/a/b.bmp" << false << "*.bmp";
        QTest::newRow("trailing point") << "/a/b." << false << "*.";
        QTest::newRow("no point") << "/a/b" << false << kept;
        QTest::newRow("point first") << ".jpg" << false << kept;
        QTest::newRow("empty") << "" << false << kept;
    }
    void imageFilter()
    {
        QFETCH(QString, path);
        QFETCH(bool, accepted);
        QString filter = QStringLiteral("*.png");
        QCOMPARE(imageFilterForFile(path, &filter), accepted);
        QTEST(filter, "filter");
        QCOMPARE(imageFilterForFile(path, nullptr), accepted);
    }
};

QTEST_GUILESS_MAIN(TestImageFiles)
#include "tst_imagefiles.moc"
