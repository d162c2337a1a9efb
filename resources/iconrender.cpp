// Build-time tool: renders SVG drawings to PNG files at the size each drawing declares.
// Usage: iconrender <output folder> <drawing.svg>...; each drawing becomes
// <output folder>/<name>.png. Fails when a drawing cannot be read or a file not written.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: iconrender <output folder> <drawing.svg>...\n");
        return 2;
    }
    const QDir out(args.at(1));
    if (!out.exists() && !QDir().mkpath(out.path()))
        return 1;
    for (int i = 2; i < args.size(); ++i) {
        QSvgRenderer renderer(args.at(i));
        const QSize size = renderer.defaultSize();
        if (!renderer.isValid() || size.isEmpty()) {
            std::fprintf(stderr, "iconrender: cannot read %s\n", qPrintable(args.at(i)));
            return 1;
        }
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        const QString target =
            out.filePath(QFileInfo(args.at(i)).completeBaseName() + QStringLiteral(".png"));
        if (!image.save(target, "PNG")) {
            std::fprintf(stderr, "iconrender: cannot write %s\n", qPrintable(target));
            return 1;
        }
    }
    return 0;
}
