/*
 * Caches fonts and their raw faces per thread: both lookups go through one linear search that
 * appends an entry on a miss. Instances chain through the thread-local pointer, so they must be
 * destroyed in reverse order of construction, on the thread that made them.
 */
#include "labelfonts.h"

namespace {
thread_local LabelFonts* currentFonts = nullptr;
} // namespace

LabelFonts::LabelFonts() : m_outer(currentFonts)
{
    currentFonts = this;
}

LabelFonts::~LabelFonts()
{
    currentFonts = m_outer;
}

LabelFonts::Entry* LabelFonts::entry(const QFont& font, int dpi)
{
    LabelFonts* fonts = currentFonts;
    if (!fonts)
        return nullptr;
    for (Entry& entry : fonts->m_entries) {
        if (entry.dpi == dpi && entry.key == font)
            return &entry;
    }
    // A copy of its own (setting the size it has detaches it), whose engine stays loaded
    // for this thread.
    QFont own(font);
    if (own.pixelSize() > 0)
        own.setPixelSize(own.pixelSize());
    else
        own.setPointSizeF(own.pointSizeF());
    fonts->m_entries.append(Entry{font, dpi, own, QRawFont::fromFont(own)});
    // The pointer holds only until the next append, which may move the entries; both callers copy
    // from it at once.
    return &fonts->m_entries.last();
}

QFont LabelFonts::font(const QFont& font, int dpi)
{
    const Entry* found = entry(font, dpi);
    return found ? found->font : font;
}

QRawFont LabelFonts::rawFont(const QFont& font, int dpi)
{
    const Entry* found = entry(font, dpi);
    return found ? found->raw : QRawFont::fromFont(font);
}
