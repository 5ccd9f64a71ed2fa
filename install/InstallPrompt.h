#pragma once

// The installer's questions go through this seam so its flows run offscreen:
// the program uses TQtInstallPrompt, tests answer from a script.

#include <QString>

class QWidget;

class IInstallPrompt {
public:
    virtual ~IInstallPrompt() = default;
    // An information box; with `okCancel` it has OK and Cancel and returns
    // true only for OK, otherwise it has OK alone and returns true.
    virtual bool Message(const QString& text, const QString& caption, bool okCancel) = 0;
    // The folder browser; empty when cancelled.
    virtual QString FolderName(const QString& caption, const QString& dir) = 0;
};

class TQtInstallPrompt : public IInstallPrompt {
public:
    explicit TQtInstallPrompt(QWidget* parent = nullptr) : m_parent(parent) {}
    bool Message(const QString& text, const QString& caption, bool okCancel) override;
    QString FolderName(const QString& caption, const QString& dir) override;

private:
    QWidget* m_parent;
};
