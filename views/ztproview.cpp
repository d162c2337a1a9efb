// Processed-view base.
#include "ztproview.h"

#include "viewhost.h"

ZtProView::ZtProView(QWidget* parent) : ZtView(parent) {}

ZtProView::~ZtProView() = default;

bool ZtProView::closeView(bool save)
{
    setBusy(false);
    if (!save)
        return true;
    return !this->save(false, viewHost()->measureWithLayer()).isEmpty();
}
