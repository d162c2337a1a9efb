// ZtProView: the base of the views a processing mode builds its result in. Its canvas
// belongs to the derived view; it counts as modified until the result has been written.
#pragma once

#include "ztview.h"

class ZtProView : public ZtView
{
    Q_OBJECT

public:
    explicit ZtProView(QWidget* parent);
    ~ZtProView() override;

    bool isModified() override { return !saved; }
    bool isSaved() const { return saved; }
    void setFrame(const void*, int, int) override {}
    eViewType viewType() override { return VIEW_PROCESSED; }
    // Ends the run first (setBusy false), then saves when asked.
    bool closeView(bool save) override;

protected:
    bool saved = false;
};
