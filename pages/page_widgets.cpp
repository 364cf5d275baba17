/*
 * Carries out the page functions' requests on a form's real controls, finding each by name at
 * every call.
 */
#include "pages/page_widgets.h"

#include "platform/forms/controls.h"
#include "platform/forms/screen_builder.h"

PageWidgets::PageWidgets(QWidget* form)
    : form_(form)
{
}

int PageWidgets::selectedIndex() const
{
    return control<ComboBox>(form_, "ComboBox1")->itemIndex();
}

void PageWidgets::showPicture(const QImage& picture)
{
    control<PictureBox>(form_, "Image1")->setPicture(picture);
}

void PageWidgets::placeHotspot(int hotspot, const Rect& rect)
{
    // Hotspot 12 becomes "Image12"; the QByteArray must outlive the lookup that uses its
    // characters.
    const QByteArray name = "Image" + QByteArray::number(hotspot);
    control<QWidget>(form_, name.constData())->setGeometry(rect.left, rect.top, rect.width, rect.height);
}
