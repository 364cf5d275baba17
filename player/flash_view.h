#pragma once

#include "platform/ruffle_scheme.h"

#include <QJsonObject>
#include <QStringList>
#include <QWidget>

class QLabel;
class QStackedLayout;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class RuffleSchemeHandler;

// The Flash control's window: Ruffle in a web view, or the control's own
// message when a movie cannot be played. The web engine is costly to start,
// so the view is made when the window is first shown (or a movie is asked for
// before that), and its page at once loads Ruffle and compiles it, ready for
// the first movie.
class FlashView : public QWidget {
    Q_OBJECT
public:
    // `settings` holds the Ruffle configuration keys the stored settings set.
    FlashView(QWidget* parent, QSize size, QJsonObject settings, ruffle_scheme::Served served);
    ~FlashView() override;

    // Loads the movie at `path` afresh, replacing the one playing.
    void load(const QString& path);
    void play();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void makeView();
    void run(const QString& script);
    void pageLoaded(bool ok);
    void heard(const QString& what, const QString& detail);
    void showMessage(const QString& text);

    QJsonObject settings_;
    QString movie_;
    int loads_ = 0; // numbers the loads, so that a late report of an earlier one is ignored
    QStackedLayout* layout_;
    QLabel* message_;
    RuffleSchemeHandler* scheme_;
    QWebEngineProfile* profile_ = nullptr;
    QWebEnginePage* page_ = nullptr;
    QWebEngineView* view_ = nullptr;
    bool pageReady_ = false;
    QStringList waiting_;
};
