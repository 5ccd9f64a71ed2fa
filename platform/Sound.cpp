/*
 * Checks the file, then hands its path to a hook or starts a QSoundEffect that deletes itself when
 * it stops, fails or grows too old. The caller gets no handle on the sound.
 */
#include "Sound.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

namespace Platform {

namespace {
std::function<void(const QString&)>& Hook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

// A Qt message handler is a plain function and can capture nothing, so the handler to pass
// messages on to is kept here.
QtMessageHandler g_previousHandler = nullptr;

// Qt's PulseAudio backend warns once ("PulseAudioService: pa_context_connect()
// failed") when there is no sound server; that is the silent case we expect.
void QuietPulseHandler(QtMsgType type, const QMessageLogContext& context, const QString& msg)
{
    if (msg.startsWith(QLatin1String("PulseAudioService:")))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, msg);
}

bool HaveAudioOutput()
{
    static const bool have = [] {
        // The filter is in place only during this query; the previous handler is put back right
        // after it.
        g_previousHandler = qInstallMessageHandler(QuietPulseHandler);
        const bool any = !QMediaDevices::audioOutputs().isEmpty();
        qInstallMessageHandler(g_previousHandler);
        return any;
    }();
    return have;
}

// The longest a sound object is kept; wave cues are short.
constexpr int MaxSoundMs = 10 * 60 * 1000;
} // namespace

void PlaySound(const QString& file)
{
    if (file.isEmpty())
        return;
    const QFileInfo info(file);
    if (!info.isFile())
        return;
    const QString path = info.absoluteFilePath();
    // Stands before the device check, so the hook also works on a machine without sound.
    if (Hook()) {
        Hook()(path);
        return;
    }
    if (!QCoreApplication::instance() || !HaveAudioOutput())
        return;
    auto* effect = new QSoundEffect(QCoreApplication::instance());
    // deleteLater, because an object must not be destroyed inside its own signal. Both handlers
    // are connected before setSource, so an early error is not missed.
    QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
        if (!effect->isPlaying())
            effect->deleteLater();
    });
    QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
        if (effect->status() == QSoundEffect::Error)
            effect->deleteLater();
    });
    // The last resort after 600000 ms, ten minutes. With `effect` as the context, the call is
    // dropped if the object has already gone.
    QTimer::singleShot(MaxSoundMs, effect, &QObject::deleteLater);
    effect->setSource(QUrl::fromLocalFile(path));
    effect->play();
}

void SetPlaySoundHook(std::function<void(const QString&)> hook)
{
    Hook() = std::move(hook);
}

TSoundRecorder::TSoundRecorder()
{
    SetPlaySoundHook([this](const QString& p) { Played << p; });
}

TSoundRecorder::~TSoundRecorder()
{
    SetPlaySoundHook(nullptr);
}

} // namespace Platform
