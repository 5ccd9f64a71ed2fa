#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class TFtpClient;

// The transfer mode of the current connection and the per-file choice of
// binary or ASCII from the extension lists.
struct TTransferMode {
    bool Auto = false;          // choose per file from the extension lists
    bool BinaryChecked = true;  // the "Binary" command is checked (else "ASCII")

    // The extension of a file name: from the last "." of its last path
    // component, upper case, with the dot; empty when there is none.
    static QString Extension(const QString& fileName);
    // True when a file of that name goes as binary in Auto mode.
    static bool WantsBinary(const QString& fileName, const QStringList& binaryList, const QStringList& asciiList);
};

// Sets the engine's type for one file and sends TYPE when the rule says so;
// `helper` is the command helper that runs the request and logs its result.
void ChooseTransferType(TFtpClient& ftp, const TTransferMode& mode, const QString& fileName,
                        const QStringList& binaryList, const QStringList& asciiList,
                        const std::function<bool(bool)>& helper);
