#pragma once

#include "player/scheme/ruffle_scheme.h"

#include <QJsonObject>
#include <QObject>
#include <QStringList>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class RuffleSchemeHandler;

// Ruffle in a web view. The view is made at once, and its page loads Ruffle
// and compiles it, ready for the first movie. A movie that cannot be played
// is reported with a message for the pupil, and the player stops, so that no
// movie runs unseen.
class FlashView : public QObject {
    Q_OBJECT
public:
    explicit FlashView(ruffle_scheme::Served served);
    ~FlashView() override;

    // The view's window, as a top-level widget: the caller places it.
    QWebEngineView* window() const { return view_; }

    // Loads the movie at `path` afresh, replacing the one playing; reports
    // about it carry `load`. `settings` holds Ruffle configuration keys.
    void load(int load, const QString& path, const QJsonObject& settings);
    void play();

signals:
    void shown(int load);
    void failed(int load, const QString& text);

private:
    void run(const QString& script);
    void pageLoaded(bool ok);
    void heard(const QString& what, const QString& detail);
    void fail(const QString& text);

    QString movie_;
    int load_ = 0;
    bool playable_ = false; // the current load has not failed
    RuffleSchemeHandler* scheme_;
    QWebEngineProfile* profile_;
    QWebEnginePage* page_;
    QWebEngineView* view_;
    bool pageReady_ = false;
    bool pageBroken_ = false;
    QStringList waiting_;
};
