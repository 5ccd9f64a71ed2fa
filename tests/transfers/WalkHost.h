// A session host for the transfer walks without a main window: the engine,
// the remote list, a scripted prompt, the log as lines, and a local pane that
// is just a current folder.
#pragma once

#include "SessionTestHost.h"
#include "TransferWalk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <gtest/gtest.h>

#include <memory>

class WalkHost : public SessionTestHost {
public:
    WalkHost()
    {
        Walk = std::make_unique<TTransferWalk>(*this, *Session);
        Walk->LocalFolder = [this] { return Local; };
        Walk->SetLocalFolder = [this](const QString& p) {
            if (QFileInfo(p).isDir())
                Local = QFileInfo(p).absoluteFilePath();
            LocalVisits << Local;
        };
        Walk->NameCase = [this] { return Case; };
        // Everything binary, as the main window's "Binary" mode does it.
        Walk->ChooseTransferType = [this](const QString&) {
            if (!Ftp.Binary()) {
                Ftp.SetBinary(true);
                Session->CommandHelper(Ftp.TypeSet());
            }
        };
    }

    QString Local;
    QStringList LocalVisits;
    TNameCase Case = ncNoCase;
    std::unique_ptr<TTransferWalk> Walk;
};

// A small tree: two files at the top, a folder with a file and a subfolder
// holding a larger file, and an empty folder.
inline void MakeTree(const QString& root)
{
    WriteFile(root + "/top.bin", RandomBytes(70000, 1));
    WriteFile(root + "/Notes.txt", "line one\r\nline two\r\n");
    WriteFile(root + "/Docs/a.txt", "alpha");
    WriteFile(root + "/Docs/Sub/big.bin", RandomBytes(300001, 2));
    QDir().mkpath(root + "/Empty");
}
