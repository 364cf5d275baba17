#pragma once

#include "textbook/hotspot_page.h"

class QWidget;

// A reading screen's selector, page area and hotspots, as the page
// algorithms see them. The controls are the screen's ComboBox1, Image1 and
// its hotspots Image2, Image3, ...
class PageWidgets final : public PageView {
public:
    explicit PageWidgets(QWidget* form);

    int selectedIndex() const override;
    void showPicture(const QImage& picture) override;
    void placeHotspot(int hotspot, const Rect& rect) override;

private:
    QWidget* form_;
};
