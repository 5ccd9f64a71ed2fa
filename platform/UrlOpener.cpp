/*
 * Passes a URL to the desktop or, when a hook is set, to the hook, whose answer becomes the
 * result.
 */
#include "UrlOpener.h"

#include <QDesktopServices>

namespace Platform {

namespace {
std::function<bool(const QUrl&)>& Hook()
{
    static std::function<bool(const QUrl&)> hook;
    return hook;
}
} // namespace

bool OpenUrl(const QUrl& url)
{
    if (Hook())
        return Hook()(url);
    return QDesktopServices::openUrl(url);
}

void SetOpenUrlHook(std::function<bool(const QUrl&)> hook)
{
    Hook() = std::move(hook);
}

TUrlRecorder::TUrlRecorder(bool result)
{
    SetOpenUrlHook([this, result](const QUrl& u) {
        Opened << u;
        return result;
    });
}

TUrlRecorder::~TUrlRecorder()
{
    // The hook holds a pointer to this object, so it must be cleared before Opened goes.
    SetOpenUrlHook(nullptr);
}

} // namespace Platform
