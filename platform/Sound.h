#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Wave sounds, fire and forget.
namespace Platform {

// Plays a wave file without waiting, only when `file` is not empty and names
// an existing file (a relative name is taken from the current folder). Stays
// silent without an audio output: QSoundEffect would warn and never finish
// there, so the outputs are checked first (once per process; a machine that
// has none at the first sound stays silent for the run).
void PlaySound(const QString& file);

// Test hook: when set, PlaySound calls it with the file's absolute path
// instead of playing (after the empty/exists rule). nullptr restores playing.
void SetPlaySoundHook(std::function<void(const QString& absolutePath)> hook);

// Records the sounds PlaySound would play while it lives.
class TSoundRecorder {
public:
    TSoundRecorder();
    ~TSoundRecorder();
    TSoundRecorder(const TSoundRecorder&) = delete;
    TSoundRecorder& operator=(const TSoundRecorder&) = delete;
    QStringList Played; // absolute paths, in order
};

} // namespace Platform

using Platform::PlaySound;
