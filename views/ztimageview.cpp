// Still-image view: forwards to its canvas, saves in place or through the dialog.
#include "ztimageview.h"

#include "imagefiles.h"
#include "textdictionary.h"
#include "textformat.h"
#include "viewhost.h"
#include "ztmeasuremanager.h"
#include "ztimageannotator.h"
#include "ztmessagebox.h"
#include "ztpresentwidget.h"

#include <QUndoStack>

// Holds a still image together with its file path and the unsaved flag, and decides what happens
// before and after it is written. askSavePath() picks the target, confirmWrite() asks about
// metadata that would be lost, and writeImage() writes and then updates the flag and the path. A
// refusal at any of these points leaves both as they were.
ZtImageView::ZtImageView(bool unsaved, QWidget* parent) : ZtCanvasView(false, parent), unsaved(unsaved) {}

void ZtImageView::setImage(const QImage& image)
{
    canvas->setImage(image);
}

void ZtImageView::setFileImage(const QImage& image, const ImageFileSource& read)
{
    canvas->setImage(image);
    // Uses the path as it stands now, so setFilePath() must have been called before.
    canvas->setSourceFile(m_filePath, read);
}

QString ZtImageView::resolutionText()
{
    const double resolution = canvas->measureManager()->resolution();
    // A resolution of zero or less reads as NA.
    const QString value = resolution > 0.0 ? QString::number(resolution, 'f', 2) : QStringLiteral("NA");
    return lookupString("ids_res") + QStringLiteral(": ") + value + QStringLiteral(" ") +
           lookupString("IDD_CALIBRATE.pm");
}

bool ZtImageView::isModified()
{
    // A capture counts as modified even with a clean undo stack, as its pixels are in no file yet.
    return !canvas->measureManager()->undoStack()->isClean() || unsaved;
}

// A still image takes no live frames.
void ZtImageView::setFrame(const void*, int, int) {}

QImage ZtImageView::image()
{
    return canvas->image();
}

bool ZtImageView::canMeasure()
{
    if (m_filePath.isEmpty())
        return true;
    const int dot = m_filePath.lastIndexOf(QLatin1Char('.'));
    // The part after the last dot, so "a.b.fits" gives "fits"; a path without a dot is compared
    // whole.
    const QString suffix = dot < 0 ? m_filePath : m_filePath.mid(dot + 1);
    return suffix != QLatin1String("fits");
}

bool ZtImageView::closeView(bool save)
{
    // Closing without saving is allowed at once; with saving, an empty result from save() makes
    // this false.
    if (!save)
        return true;
    // The parameter hides the method of the same name, hence this->.
    return !this->save(false, viewHost()->measureWithLayer()).isEmpty();
}

QString ZtImageView::askSavePath()
{
    if (!m_filePath.isEmpty()) {
        QString selected = viewHost()->defaultImgFmt();
        // Also puts the filter that fits the file into selected. A file without one goes to the
        // dialog below.
        if (imageFilterForFile(m_filePath, &selected)) {
            // Saving over a file of several pages would keep only the one shown: the user
            // says so, or chooses another name. The pages are counted now, as another
            // program may have added some since the file was opened.
            const int pages = imageFilePages(m_filePath);
            if (pages > 1) {
                ZtMessageBox box(viewHost()->window(), formatMessage(lookupString("ids_savepages"), m_filePath, pages),
                                 ZtMessageBox::Yes | ZtMessageBox::Reselect | ZtMessageBox::Cancel,
                                 ZtMessageBox::Reselect);
                const int answer = box.execute();
                if (answer == ZtMessageBox::Reselect)
                    return ZtView::askSavePath();
                // Any answer but Yes or Reselect gives an empty path, and the default format stays
                // as it was.
                if (answer != ZtMessageBox::Yes)
                    return QString();
            }
            viewHost()->setDefaultImgFmt(selected);
            return m_filePath;
        }
    }
    return ZtView::askSavePath();
}

bool ZtImageView::writeImage(const QString& path, const bool& withLayer)
{
    // A failed write changes neither the flag nor the path.
    if (!canvas->saveImage(path, withLayer))
        return false;
    // Shapes the file could not take keep the view modified.
    unsaved = canvas->annotationFailed();
    setFilePath(path);
    return true;
}

bool ZtImageView::lastWriteLostShapes()
{
    return canvas->annotationFailed();
}

bool ZtImageView::confirmWrite(const QString& path, bool withLayer)
{
    if (!withLayer)
        return true; // nothing goes into the maker note
    const ZtImageAnnotator::SaveEffects effects = canvas->layerSaveEffects(path);
    const auto agrees = [this](const QString& text) {
        ZtMessageBox box(viewHost()->window(), text, ZtMessageBox::Yes | ZtMessageBox::Cancel, ZtMessageBox::Cancel);
        return box.execute() == ZtMessageBox::Yes;
    };
    // The maker note question names the file the view belongs to, or the target when it has no
    // path yet.
    const QString source = m_filePath.isEmpty() ? path : m_filePath;
    // Each question is asked only if its effect would occur; one refusal is enough to stop the
    // write.
    if (effects.replacesForeignMakerNote && !agrees(formatMessage(lookupString("ids_savemakernote"), source)))
        return false;
    if (!effects.droppedTags.isEmpty() &&
        !agrees(formatMessage(lookupString("ids_saveexiffull"), path, effects.droppedTags.join(QStringLiteral(", ")))))
        return false;
    return true;
}
