// The save-rules page: its layout, the two targets it edits and the preview.
#include "ztsavepanel.h"

#include "textdictionary.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QVBoxLayout>

// Edits two save records held by the namer, one for images and one for video, through a single set
// of widgets. The checked radio button decides which record is shown, and each edit is written
// straight into that record and followed by a new preview. showRecord() works the other way and
// loads a record into the widgets, which fires the same edit slots. The radio buttons must
// therefore already match the record being loaded.
ZtSavePanel::ZtSavePanel(bool withKindChoice, QWidget* parent)
    : QWidget(parent), withKindChoice(withKindChoice)
{
    auto* mainLayout = new QVBoxLayout(this);

    // Folder group.
    auto* folderBox = new QGroupBox(lookupString("IDD_AUTO.dir"));
    auto* folderGrid = new QGridLayout(folderBox);
    folderGrid->setContentsMargins(10, 10, 10, 10);
    pathEdit = new QLineEdit;
    // The field is for display only; the folder changes through the browse button or
    // setSettings().
    pathEdit->setEnabled(false);
    pathEdit->setText(
        QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)));
    browseButton = new QPushButton(QStringLiteral("..."));
    browseButton->setFocusPolicy(Qt::NoFocus);
    subPathList = new QComboBox;
    const QString sep = QDir::separator();
    // The record stores the position in this list, so reordering or inserting entries would change
    // what existing settings mean. The same holds for the naming rules and the file types.
    subPathList->addItems({
        lookupString("ids_none"),
        lookupString("ids_date") + QStringLiteral("(YYMMDD)"),
        lookupString("ids_year") + QStringLiteral("(YYYY)") + sep + lookupString("ids_month") +
            QStringLiteral("(MM)") + sep + lookupString("ids_day") + QStringLiteral("(DD)"),
    });
    folderGrid->addWidget(new QLabel(lookupString("IDD_AUTO.base")), 0, 0);
    folderGrid->addWidget(pathEdit, 0, 1, 1, 6);
    folderGrid->addWidget(browseButton, 0, 7);
    folderGrid->addWidget(new QLabel(lookupString("IDD_AUTO.sub")), 1, 0);
    folderGrid->addWidget(subPathList, 1, 1, 1, 7);

    // File group. The date-time labels are fixed texts ("mm" the month, "MM" the minute).
    auto* fileBox = new QGroupBox(lookupString("ids_file"));
    auto* fileGrid = new QGridLayout(fileBox);
    fileGrid->setContentsMargins(10, 10, 10, 10);
    rulesList = new QComboBox;
    rulesList->addItems({QStringLiteral("yymmddHHMMSS"), QStringLiteral("yyyymmddHHMMSS"),
                         QStringLiteral("yy-mm-dd-HH-MM-SS"), QStringLiteral("yyyy-mm-dd-HH-MM-SS"),
                         lookupString("ids_nameformatnnnn")});
    rulesList->setCurrentIndex(4);
    prefixEdit = new QLineEdit;
    typeList = new QComboBox;
    fileGrid->addWidget(new QLabel(lookupString("IDD_AUTO.for")), 0, 0);
    fileGrid->addWidget(rulesList, 0, 1, 1, 7);
    fileGrid->addWidget(new QLabel(lookupString("IDD_AUTO.pre")), 1, 0);
    fileGrid->addWidget(prefixEdit, 1, 1, 1, 7);
    fileGrid->addWidget(new QLabel(lookupString("ids_ftype")), 2, 0);
    fileGrid->addWidget(typeList, 2, 1, 1, 7);

    // Image/video choice; without it the image choice stays selected, out of sight.
    imageChoice = new QRadioButton(lookupString("ids_quicksave"), this);
    videoChoice = new QRadioButton(lookupString("ids_record"), this);
    imageChoice->setChecked(true);

    previewLabel = new QLabel(QStringLiteral("0001.png"));
    previewLabel->setTextFormat(Qt::PlainText); // the user's folder and prefix, as typed
    previewLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    if (withKindChoice) {
        auto* choiceLayout = new QVBoxLayout;
        choiceLayout->addWidget(imageChoice);
        choiceLayout->addWidget(videoChoice);
        mainLayout->addSpacing(1);
        mainLayout->addLayout(choiceLayout);
    } else {
        imageChoice->hide();
        videoChoice->hide();
    }
    mainLayout->addSpacing(1);
    mainLayout->addWidget(folderBox);
    mainLayout->addSpacing(2);
    mainLayout->addWidget(fileBox);
    mainLayout->addSpacing(2);
    mainLayout->addWidget(previewLabel);
    mainLayout->addStretch(1);

    // Connected after the lists and the default rule are set, so building the page writes nothing
    // into the records.
    connect(subPathList, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ZtSavePanel::onCurSubPathChanged);
    connect(rulesList, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ZtSavePanel::onCurRulesChanged);
    connect(typeList, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ZtSavePanel::onCurTypeChanged);
    connect(prefixEdit, &QLineEdit::textChanged, this, &ZtSavePanel::onCurPrefixChanged);
    connect(browseButton, &QPushButton::clicked, this, &ZtSavePanel::onBrowsePath);
    // clicked comes from the user and not from setChecked(), so the two slots can set each other's
    // button without calling one another.
    connect(imageChoice, &QRadioButton::clicked, this, &ZtSavePanel::onImageClicked);
    connect(videoChoice, &QRadioButton::clicked, this, &ZtSavePanel::onVideoClicked);
}

// Hands out copies, so the caller's later changes do not reach this page.
void ZtSavePanel::settings(SaveSettings& image, SaveSettings& video) const
{
    image = namer.record(false);
    video = namer.record(true);
}

// Replaces both records first and then reloads the widgets for the kind now selected; the other
// kind appears when its button is clicked.
void ZtSavePanel::setSettings(const SaveSettings& image, const SaveSettings& video)
{
    namer.record(false) = image;
    namer.record(true) = video;
    showRecord(imageChoice->isChecked());
}

QString ZtSavePanel::generateFileName(bool video)
{
    return namer.generateFileName(video);
}

void ZtSavePanel::setClock(SaveClock clock)
{
    namer.setClock(std::move(clock));
}

bool ZtSavePanel::showingVideo() const
{
    return videoChoice->isChecked();
}

// Loads one record into the widgets. The edit slots write to the record the radio buttons point
// at, so calling this with an argument that disagrees with them would copy one target's values
// into the other.
void ZtSavePanel::showRecord(bool image)
{
    // A copy, not a reference: setting the widgets below fires slots that write to the same record
    // while its values are still being read.
    const SaveSettings record = namer.record(!image);
    pathEdit->setText(QDir::toNativeSeparators(record.path));
    prefixEdit->setText(record.prefix);
    subPathList->setCurrentIndex(record.subPath);
    rulesList->setCurrentIndex(record.rules);

    const auto typeChanged = QOverload<int>::of(&QComboBox::currentIndexChanged);
    // Clearing and refilling the list would call the slot with -1 and then 0, overwriting the
    // stored type. It is connected again before the stored type is selected, when the slot only
    // writes back the same index.
    disconnect(typeList, typeChanged, this, &ZtSavePanel::onCurTypeChanged);
    typeList->clear();
    if (image)
        typeList->addItems(
            {QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("tif"), QStringLiteral("fits")});
    else
        typeList->addItem(QStringLiteral("mp4"));
    connect(typeList, typeChanged, this, &ZtSavePanel::onCurTypeChanged);
    typeList->setCurrentIndex(record.type);
    // With a single entry, as for video, there is nothing to choose.
    typeList->setEnabled(typeList->count() > 1);

    // Needed even though the slots refresh the preview too: a widget whose value did not change
    // sends no signal, and the folder field has no slot.
    updatePreview();
}

void ZtSavePanel::updatePreview()
{
    previewLabel->setText(namer.previewPath(showingVideo()));
}

void ZtSavePanel::onBrowsePath()
{
    QString start = pathEdit->text();
    if (start.isEmpty())
        start = QStandardPaths::writableLocation(showingVideo() ? QStandardPaths::MoviesLocation
                                                                : QStandardPaths::PicturesLocation);
    // Cancelling returns an empty string, which leaves the folder as it was.
    const QString folder =
        QFileDialog::getExistingDirectory(this, QString(), start, QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty()) {
        pathEdit->setText(QDir::toNativeSeparators(folder));
        // The record keeps the path as the dialog returned it; native separators are for the field
        // alone.
        shownRecord().path = folder;
    }
    updatePreview();
}

// textChanged also fires for setText(), so this runs while a record is being loaded as well as on
// typing.
void ZtSavePanel::onCurPrefixChanged(QString prefix)
{
    shownRecord().prefix = prefix;
    updatePreview();
}

void ZtSavePanel::onCurSubPathChanged(int index)
{
    shownRecord().subPath = index;
    updatePreview();
}

void ZtSavePanel::onCurRulesChanged(int index)
{
    shownRecord().rules = index;
    updatePreview();
}

void ZtSavePanel::onCurTypeChanged(int index)
{
    shownRecord().type = index;
    updatePreview();
}

// The partner button is settled before showRecord(), because the slots fired there use
// showingVideo() to pick the record.
void ZtSavePanel::onImageClicked(bool on)
{
    videoChoice->setChecked(!on);
    showRecord(on);
}

// The mirror of onImageClicked(): a click passes true, so showRecord() gets false and loads the
// video record.
void ZtSavePanel::onVideoClicked(bool on)
{
    imageChoice->setChecked(!on);
    showRecord(!on);
}
