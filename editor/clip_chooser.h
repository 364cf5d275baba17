#pragma once

#include <QSet>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QListWidget;

// The clips a hotspot may play, as a filter line over a list: the names in
// the order given, this page's own first (in bold), narrowed to those holding
// what is typed. Return in the filter chooses the highlighted name (Up and
// Down move the highlight); in the list a click or Return chooses. Return or
// Escape in the filter empties it and hands the keyboard back.
class ClipChooser : public QWidget {
    Q_OBJECT
public:
    explicit ClipChooser(QWidget* parent = nullptr);

    // names: the folder's clips in the order to show; own: this page's;
    // current: the chosen hotspot's clip, highlighted, and listed even when
    // the folder lacks it.
    void setClips(const QStringList& names, const QSet<QString>& own, const QString& current);
    // The keyboard to the filter, its text chosen so that typing replaces it.
    void startTyping();
    // The names listed now, in order.
    QStringList shown() const;

signals:
    void chosen(const QString& name);
    void handedBack();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void narrow();
    void step(int by);
    void chooseHighlighted();
    void handBack();

    QLineEdit* filter_;
    QListWidget* list_;
    QStringList listed_;  // what the list holds, so that it is made again only when that changes
    QSet<QString> own_;
};
