#pragma once

#include <QList>
#include <QUrl>

#include <functional>

// Opening a URL or a local file or folder with the user's default program
// (help pages, mail, "open with the associated program", "open folder").
namespace Platform {

// QDesktopServices::openUrl (xdg-open), or the test hook when one is set.
bool OpenUrl(const QUrl& url);

// Test hook: when set, OpenUrl calls it instead of opening anything and
// returns its result. nullptr restores opening.
void SetOpenUrlHook(std::function<bool(const QUrl&)> hook);

// Records the URLs OpenUrl is asked to open while it lives (nothing is
// opened); OpenUrl returns `result`.
class TUrlRecorder {
public:
    explicit TUrlRecorder(bool result = true);
    ~TUrlRecorder();
    TUrlRecorder(const TUrlRecorder&) = delete;
    TUrlRecorder& operator=(const TUrlRecorder&) = delete;
    QList<QUrl> Opened;
};

} // namespace Platform

using Platform::OpenUrl;
