// LabelFonts: the fonts labels are measured, laid out and drawn with. A font engine and
// its glyph cache belong to the thread that loaded them, and every font copy made on one
// thread and used on another loads its engine again under a lock all threads share. While
// a LabelFonts lives it is the current one of its thread and keeps a copy of each font
// (and its primary face) used on the thread, released on that thread when it ends;
// without one, the font itself is used and the face loaded on every call.
#pragma once

#include <QFont>
#include <QRawFont>
#include <QVector>

class LabelFonts
{
public:
    LabelFonts();
    ~LabelFonts();
    LabelFonts(const LabelFonts&) = delete;
    LabelFonts& operator=(const LabelFonts&) = delete;

    // A font equal to the font for use on the calling thread. `dpi` is the resolution the
    // font was made for: a painter's device's, or 0 for a font made for no device.
    static QFont font(const QFont& font, int dpi);
    // The primary face of the font, loaded on the calling thread.
    static QRawFont rawFont(const QFont& font, int dpi);

private:
    struct Entry {
        QFont key;
        int dpi;
        QFont font;
        QRawFont raw;
    };
    static Entry* entry(const QFont& font, int dpi);
    QVector<Entry> m_entries;
    LabelFonts* m_outer;
};
