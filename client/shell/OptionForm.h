#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTabWidget;

// "FTP Client option": e-mail address and proxy, start-up choices, the two
// extension lists that decide binary or ASCII transfers in Auto mode, the
// local double-click choice and the sound files.
//
// The controls are the settings themselves: "Cancel" restores only the two
// extension lists (from Binare.lst and ascii.lst); every other field keeps
// what was typed. "OK" writes both lists. Escape and closing the window act
// as "Cancel".
class TOptionForm : public QDialog {
    Q_OBJECT
public:
    explicit TOptionForm(QWidget* parent = nullptr);

    QString Mail() const;
    void SetMail(const QString& v);
    QString Proxy() const;
    void SetProxy(const QString& v);
    bool AutoRun() const;
    void SetAutoRun(bool v);
    bool PreviewFiles() const;
    void SetPreviewFiles(bool v);
    bool TrayBar() const;
    void SetTrayBar(bool v);
    bool Minimized() const;
    void SetMinimized(bool v);
    // Transfers keep the files' modification times (off by default).
    bool KeepTimes() const;
    void SetKeepTimes(bool v);
    QString ConnectSound() const;
    void SetConnectSound(const QString& v);
    QString DisconnectSound() const;
    void SetDisconnectSound(const QString& v);
    QString TransferSound() const;
    void SetTransferSound(const QString& v);

    QStringList BinaryList() const;
    void SetBinaryList(const QStringList& v);
    QStringList AsciiList() const;
    void SetAsciiList(const QStringList& v);

    // Reads Binare.lst and ascii.lst from the program's folder; a missing
    // file is an empty list.
    void LoadLists();
    // Writes both lists; false when a file could not be written.
    bool SaveLists();

    // A typed extension as stored: a "." in front when missing, letters a-z
    // in upper case ("htm" gives ".HTM", "." stays ".").
    static QString NormaliseExtension(const QString& text);

    // Called after the dialog has closed by either button (the main window
    // hands "Minimize to the TrayBar" to the tray icon).
    std::function<void()> OnClosed;

    // Handlers.
    void FormShow();
    void BinaryAddClick();
    void BinaryDeleteClick();
    void AsciiAddClick();
    void AsciiDeleteClick();
    void ConnectSoundButtonClick();
    void DisconnectSoundButtonClick();
    void TransferSoundButtonClick();
    // Stores the three "Explorer" controls into the shared double-click choice.
    void StoreDblClickChoice();

    void accept() override; // "OK": writes the lists, then closes
    void reject() override; // "Cancel": reloads the lists, then closes
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void AddExtension(QListWidget& list, const QString& prompt);
    static void DeleteSelected(QListWidget& list);
    void ChooseSound(QLineEdit& field);

    QTabWidget* m_pages;
    QLineEdit* m_mail;
    QLineEdit* m_proxy;
    QCheckBox* m_autoRun;
    QCheckBox* m_previewFiles;
    QCheckBox* m_trayBar;
    QCheckBox* m_minimized;
    QCheckBox* m_keepTimes;
    QListWidget* m_binary;
    QListWidget* m_ascii;
    QRadioButton* m_upload;
    QRadioButton* m_execute;
    QCheckBox* m_alwaysDo;
    QLineEdit* m_connectSound;
    QLineEdit* m_disconnectSound;
    QLineEdit* m_transferSound;
    bool m_copyingChoice = false;
};
