#pragma once

// The dialer window "Ror Adidovez Idevuv": the dial-up entries with create,
// edit, rename and delete, the stored user name and password of an entry,
// dialling with the typed user name and password (saved first when the user
// says so) and its progress in the status line, and the active dial-up
// connections with hang-up. It is created once with the main window and
// kept; closing it hides it. All dial-up work goes through IDialup.

#include "Dialup.h"

#include <QDialog>
#include <QPointer>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTimer;
class QTreeWidget;

class TInternetForm : public QDialog {
    Q_OBJECT
public:
    // `dialup` defaults to IDialup::Instance(), looked up at each use.
    explicit TInternetForm(QWidget* parent = nullptr, IDialup* dialup = nullptr);

    // Creates the window for the main window and wires its "Connect to
    // internet" and "Disconnect internet" commands (check items whose mark
    // toggles at each use).
    static TInternetForm* Attach(QWidget& mainWindow, QAction& connectAction, QAction& disconnectAction);

    // The main window's commands.
    void InternetButtonClick();
    void HangUpButtonClick();

    void FormShow();
    void btnGetEntriesClick();
    void lstEntriesClick();
    void btnCreateEntryClick();
    void btnEditEntryClick();
    void btnRenameEntryClick();
    void btnDeleteEntryClick();
    void btnGetParamsClick();
    void btnSetParamsClick();
    void txtUserNameChange();
    void btnDialEntryClick();
    // The status notification of a dial.
    void DialStatus(int state, int error);
    void btnActiveConnClick();
    void btnHangupClick();
    void ExitButtonClick();

    // What the window says once when NetworkManager is not running.
    static QString NoServiceText();

protected:
    void showEvent(QShowEvent* e) override;

private:
    IDialup& Dialup() const;
    QString SelectedEntry() const;
    // Refreshes the active connections; quietly = no message on failure.
    void RefreshConnections(bool quietly);
    void Message(const QString& text);
    void NoService();
    void RefreshWhenEditorSaves();

    IDialup* m_dialup;
    QTabWidget* m_pages;
    QListWidget* m_entries;
    QPushButton* m_create;
    QPushButton* m_edit;
    QPushButton* m_rename;
    QPushButton* m_delete;
    QTreeWidget* m_connections;
    QLabel* m_status;
    QLabel* m_selected;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QPushButton* m_getParams;
    QPushButton* m_setParams;
    QPushButton* m_dial;
    QPushButton* m_hangup;
    QTimer* m_afterHangup;
};
