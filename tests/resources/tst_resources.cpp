// The compiled-in icons: every path the program uses loads as an icon with visible
// content, PNG names hold PNG data and SVG names valid drawings; the image-format
// plug-ins read and write TIFF. With MIRELVA_ICON_SHEET set to a file name the test also
// writes a contact sheet of all icons there, for looking them over.
#include <QBuffer>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>
#include <QtTest>

namespace {

// One list of resource paths feeds the rest: icons_data() makes a test row from each path, icons()
// checks that row, and writeContactSheet() draws the same list in the same order. An icon is
// therefore covered, and shown on the sheet, once its name is added here. The list is built on the
// first call and kept for the life of the program, so the returned reference, and references to
// its elements, stay valid. The TIFF test uses none of this and works on an image it makes in
// memory.
const QStringList& iconPaths()
{
    // The lambda is called on the spot, so the static can be const and is still filled by loops,
    // once.
    static const QStringList paths = [] {
        const QStringList images{"about.svg",
                                 "acstart.svg",
                                 "acstop.svg",
                                 "advance.png",
                                 "bb.png",
                                 "bitdepth.png",
                                 "blacklevel.png",
                                 "camera.png",
                                 "capture.png",
                                 "cg.png",
                                 "close.svg",
                                 "collapse.png",
                                 "color.png",
                                 "cooling.png",
                                 "dfc.png",
                                 "dragMoveCursor.png",
                                 "edf.svg",
                                 "evf.svg",
                                 "expansion.png",
                                 "exposure.png",
                                 "ffc.png",
                                 "flip.png",
                                 "folderx.png",
                                 "fpnc.png",
                                 "heat.png",
                                 "hide.png",
                                 "histogram.png",
                                 "icon.png",
                                 "labelMoveCursor.png",
                                 "left.png",
                                 "light.png",
                                 "line_dash_dot.png",
                                 "line_dash_dot_dot.png",
                                 "line_dashed.png",
                                 "line_dotted.png",
                                 "line_solid.png",
                                 "list.png",
                                 "lock.png",
                                 "logo.png",
                                 "misc.png",
                                 "mode.png",
                                 "moravstart.svg",
                                 "moravstop.svg",
                                 "open.svg",
                                 "qsave.svg",
                                 "record_start.png",
                                 "record_stop.png",
                                 "res.png",
                                 "right.png",
                                 "sample.png",
                                 "save.svg",
                                 "set.svg",
                                 "show.png",
                                 "speed.png",
                                 "unlock.png",
                                 "unvisible.png",
                                 "up.png",
                                 "usm.png",
                                 "visible.png",
                                 "wb.png"};
        const QStringList measure{
            "angle.svg",   "angle1.svg",     "angle2.svg",      "annulus.svg",     "arbline.svg",
            "arc.svg",     "arrow.svg",      "calibration.svg", "circle.svg",      "circle1.svg",
            "circle2.svg", "circle3.svg",    "curve.svg",       "delete.svg",      "ellipse.svg",
            "export.svg",  "hline.svg",      "layerburn.svg",   "layernorm.svg",   "parallel.svg",
            "point.svg",   "polygon.svg",    "rectangle.svg",   "scalebar.svg",    "select.svg",
            "text.svg",    "twoCircles.svg", "twoCircles1.svg", "twoCircles2.svg", "twoParallel.svg",
            "vline.svg",   "vtline.svg",     "vtline1.svg",     "vtline2.svg"};
        // Both prefixes begin with ":/images/", nine characters long. The labels of the contact
        // sheet are cut by that length, so a path under another root would lose the wrong part of
        // its name.
        QStringList all;
        for (const QString& name : images)
            all << QStringLiteral(":/images/") + name;
        for (const QString& name : measure)
            all << QStringLiteral(":/images/measure/") + name;
        return all;
    }();
    return paths;
}

// Counts pixels with alpha above 128, so faint antialiased edges do not make an empty drawing look
// filled. An image without an alpha channel counts in full, and a null image gives 0.
int opaquePixels(const QImage& image)
{
    int count = 0;
    // One known format with plain, not premultiplied, alpha lets the loop read any source image
    // the same way.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            count += qAlpha(argb.pixel(x, y)) > 128;
    return count;
}

void writeContactSheet(const QString& file)
{
    // Each cell: the icon at 16, 24, 32 and 48 pixels on white, then at 24 on a dark patch.
    const QList<int> sizes{16, 24, 32, 48};
    // The content has to fit these numbers. Across, 4 + 22 + 30 + 38 + 54 puts the dark patch at
    // 148 and its end at 180, inside 230. Down, a 48 pixel icon ends at 52 and the label runs from
    // 54 to 70, inside 74. A further size in the list needs a wider cell.
    const int cell = 230, rowHeight = 74, columns = 5;
    // Rounds up so that a partly filled last row gets its space: 94 paths give (94 + 4) / 5 = 19
    // rows, the last with four icons.
    const int rows = (iconPaths().size() + columns - 1) / columns;
    QImage sheet(columns * cell, rows * rowHeight, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    for (int i = 0; i < iconPaths().size(); ++i) {
        const QString& path = iconPaths().at(i);
        const QIcon icon(path);
        const int x0 = (i % columns) * cell, y0 = (i / columns) * rowHeight;
        int x = x0 + 4;
        for (int s : sizes) {
            // An icon may offer less than the size asked for, as a small PNG is not enlarged. The
            // real height is used to centre it in the 48 pixel band: one 16 high starts 16 below
            // the band's top.
            const QSize actual = icon.actualSize(QSize(s, s));
            p.drawPixmap(x, y0 + 4 + (48 - actual.height()) / 2, icon.pixmap(actual));
            // Steps by the requested size, not the actual one, so that the columns line up from
            // cell to cell even where an icon is smaller.
            x += s + 6;
        }
        // The patch is centred on the same height as the icons beside it, 28 pixels below the
        // cell's top, and leaves a 4 pixel border around a 24 pixel icon.
        p.fillRect(x, y0 + 12, 32, 32, QColor(60, 63, 65));
        p.drawPixmap(x + 4, y0 + 16, icon.pixmap(icon.actualSize(QSize(24, 24))));
        p.drawText(QRect(x0, y0 + 54, cell, 16), Qt::AlignCenter, path.mid(9));
    }
    // Painting is ended before the image is written out.
    p.end();
    sheet.save(file);
}

} // namespace

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    // QtTest pairs this with icons() by name. The path serves as the row's tag too, so a failure
    // names the icon concerned.
    void icons_data()
    {
        QTest::addColumn<QString>("path");
        for (const QString& path : iconPaths())
            QTest::newRow(qPrintable(path)) << path;
    }
    void icons()
    {
        QFETCH(QString, path);
        // Checked apart from the icon, because a QIcon made from the name of a missing file need
        // not be null.
        QVERIFY(QFile::exists(path));
        const QIcon icon(path);
        QVERIFY(!icon.isNull());
        // Asks for the largest size the icon has up to 64 x 64. This is the step that really loads
        // or renders the file; before it the icon may hold just a name.
        const QPixmap pixmap = icon.pixmap(icon.actualSize(QSize(64, 64)));
        QVERIFY(!pixmap.isNull());
        // A drawing can load without error and still be fully transparent, which the null checks
        // do not notice.
        QVERIFY2(opaquePixels(pixmap.toImage()) > 20, "the icon shows nothing");
        if (path.endsWith(".png")) {
            // The reader looks at the data as well as the name, so a JPEG stored under a .png name
            // is reported as another format. Decoding is checked separately, since finding the
            // format does not need the pixels.
            QImageReader reader(path);
            QCOMPARE(reader.format(), QByteArray("png"));
            QVERIFY(!reader.read().isNull());
        } else {
            // The listed names end in .png or .svg, so what arrives here is an SVG; a new file
            // type in the list would need its own branch.
            QVERIFY(QSvgRenderer(path).isValid());
        }
    }

    void tiffReadAndWrite()
    {
        // Asked first, so that an absent plug-in shows up as such and not as a failed save further
        // down.
        QVERIFY(QImageReader::supportedImageFormats().contains("tiff"));
        QVERIFY(QImageWriter::supportedImageFormats().contains("tiff"));
        // A row of 7 pixels takes 21 bytes, which QImage pads to 24, so the round trip also covers
        // rows whose stride differs from their content.
        QImage image(7, 5, QImage::Format_RGB888);
        image.fill(QColor(10, 200, 30));
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "TIFF"));
        const QImage back = QImage::fromData(buffer.data(), "TIFF");
        QCOMPARE(back.size(), image.size());
        // Exact equality is fair because the pixels come back without loss. Red 10 and blue 30
        // differ, so swapped channels would fail here.
        QCOMPARE(back.pixelColor(3, 2), QColor(10, 200, 30));
    }

    void contactSheet()
    {
        // An unset variable and an empty one are treated alike. QSKIP leaves the function, so
        // nothing is written in an ordinary run.
        const QString file = qEnvironmentVariable("MIRELVA_ICON_SHEET");
        if (file.isEmpty())
            QSKIP("set MIRELVA_ICON_SHEET to write a contact sheet");
        writeContactSheet(file);
        QVERIFY(QFile::exists(file));
    }
};

// The application object this creates is needed by the QPixmap work in icons() and
// writeContactSheet().
QTEST_MAIN(TestResources)
#include "tst_resources.moc"
