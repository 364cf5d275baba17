#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

// Plays one clip at a time through GStreamer, in the manner of a media control
// device: Open closes any open clip, then opens the named file relative to the
// current working directory and waits until the media system has finished;
// Play starts from the beginning and returns at once.
class MediaPlayer : public QObject {
    Q_OBJECT
public:
    // Where the sound goes: a GStreamer bin description. The default is the
    // desktop's real audio output; tests pass e.g. "fakesink sync=true".
    explicit MediaPlayer(QObject* parent = nullptr, QString audioSink = {});
    ~MediaPlayer() override;

    // Device settings, as the screens set them.
    enum class DeviceType { AutoSelect };
    void setFileName(const QString& name) { fileName_ = name; }
    QString fileName() const { return fileName_; }
    void setDeviceType(DeviceType) {}
    void setShareable(bool shareable) { shareable_ = shareable; }
    void setWait(bool wait) { wait_ = wait; }
    void setNotify(bool notify) { notify_ = notify; }
    // The speed of the clips opened from now on, 1 being their own; any other
    // keeps the voice's pitch (GStreamer's scaletempo) and plays the clip to
    // its last sound, lasting its length over the rate. Clips already open
    // keep theirs.
    void setRate(double rate) { rate_ = rate; }
    double rate() const { return rate_; }

    // Closes any open clip, then opens fileName(): reads the whole file (see
    // readWholeFile) and has the media system open it from memory. On failure
    // throws Error "Cannot open clip "<full path>". <reason>", the reason being the
    // system's or the media system's own text, and leaves the player closed.
    void Open();
    // Opens a clip from its bytes, as Open does a file's; NAME stands for it
    // in the message of an Error.
    void openData(const QByteArray& data, const QString& name);
    // Plays the open clip from its start and returns at once. A failure is
    // kept as Error()/errorText(), not raised.
    void Play();
    // Stops and releases the open clip, if any.
    void Close();

    bool isOpen() const;
    // How long the open clip lasts at its own speed, in milliseconds; 0 when
    // none is open or the media system cannot tell.
    qint64 lengthMs() const;
    // Values of Error(); errorText() says more.
    enum ErrorCode { NoError = 0, NotOpen, OpenFailed, PlaybackFailed };
    int Error() const { return error_; }
    QString errorText() const { return errorText_; }

    // Loads and initialises the media system (GStreamer, which the program
    // does not link, so that start-up does not wait for it); the first Open
    // does it when nothing has before. A media system that cannot be loaded
    // is reported by each Open.
    static void initialise();
    // Loads what a first click would otherwise wait for (the media system,
    // the MP3 decoder, the real sound output) by opening and closing a short
    // silent clip on the real output. Blocks; may run on any thread, beside
    // players that open clips. A failure is left to the clicks to report.
    static void warmUp();

signals:
    // Playing has reached the end (delivered on the GUI thread when notify is set).
    void notified();

private:
    struct Clip;
    bool renew();
    void watchBus();
    void readBus();
    void succeed();
    void fail(ErrorCode code, const QString& text);
    [[noreturn]] void refuse(const QString& name, QString reason);

    std::unique_ptr<Clip> clip_;
    QString audioSink_;
    QString fileName_;
    bool shareable_ = false;
    bool wait_ = true;
    bool notify_ = true;
    double rate_ = 1;
    int error_ = 0;
    QString errorText_;
};
