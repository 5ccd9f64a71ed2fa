/*
 * Shows the installer's questions as modal Qt dialogs over the parent widget.
 */
#include "InstallPrompt.h"

#include <QFileDialog>
#include <QMessageBox>

bool TQtInstallPrompt::Message(const QString& text, const QString& caption, bool okCancel)
{
    const auto buttons = okCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok;
    QMessageBox box(QMessageBox::Information, caption, text, buttons, m_parent);
    box.setDefaultButton(QMessageBox::Ok);
    // exec() blocks until the user answers; when Cancel is present, Escape counts as Cancel and
    // gives false.
    return box.exec() == QMessageBox::Ok;
}

QString TQtInstallPrompt::FolderName(const QString& caption, const QString& dir)
{
    return QFileDialog::getExistingDirectory(m_parent, caption, dir);
}
