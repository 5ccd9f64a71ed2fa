#pragma once

#include "InstallPrompt.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <deque>

// Answers the installer's questions in order and records them. A question
// with no answer left gets "Cancel".
class TScriptPrompt : public IInstallPrompt {
public:
    struct TAsked {
        QString Text;
        QString Caption;
    };
    std::deque<bool> Answers;
    std::deque<QString> Folders;
    QList<TAsked> Asked;

    bool Message(const QString& text, const QString& caption, bool okCancel) override
    {
        Asked << TAsked{text, caption};
        if (Answers.empty())
            return !okCancel;
        const bool a = Answers.front();
        Answers.pop_front();
        return a;
    }
    QString FolderName(const QString& caption, const QString&) override
    {
        Asked << TAsked{QString(), caption};
        if (Folders.empty())
            return {};
        const QString f = Folders.front();
        Folders.pop_front();
        return f;
    }
    QStringList Texts() const
    {
        QStringList t;
        for (const TAsked& a : Asked)
            t << a.Text;
        return t;
    }
};

// A zip archive of the given (stored name, bytes) pairs, written with libzip
// so any name can be stored, hostile ones included.
bool MakeZip(const QString& path, const QList<QPair<QString, QByteArray>>& entries);
QByteArray ReadAll(const QString& path);
bool WriteAll(const QString& path, const QByteArray& bytes);
// Runs a program; its exit code, or -1 when it did not finish; output in `out`.
int RunProgram(const QString& program, const QStringList& args, QString* out = nullptr, int timeoutMs = 60000);
QStringList FilesUnder(const QString& root); // relative paths, sorted
// Starts `program` on a private X server (environment of the test, no
// ROVEVU_HOME) and waits until `log` holds "Loading OK"; `why` tells otherwise.
bool ClientReachesLoadingOk(const QString& program, const QString& log, QString& why);
// desktop-file-validate without errors (hints and warnings allowed).
bool DesktopFileValid(const QString& path, QString& report);
