#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

// The server dialog: quick connect, and the carrier of a site-manager record
// for Add server, Edit server and the connect flow. Its fields keep what they
// last held from one use to the next; nothing clears them.
class TConnectForm : public QDialog {
    Q_OBJECT
public:
    explicit TConnectForm(QWidget* parent = nullptr);

    // Opens on the first page, centred over the main window.
    void FormShow();

    QString Caption() const;
    void SetCaption(const QString& v);
    QString HostName() const;
    void SetHostName(const QString& v);
    QString UserName() const;
    void SetUserName(const QString& v);
    QString Password() const;
    void SetPassword(const QString& v);
    QString RemoteDir() const;
    void SetRemoteDir(const QString& v);
    QString Port() const;
    void SetPort(const QString& v);
    bool MultiThreaded() const;
    void SetMultiThreaded(bool v);
    bool Passive() const;
    void SetPassive(bool v);

    // Default case of uploaded names: 0 no case, 1 upper case, 2 lower case.
    // Setting any other value chooses lower case.
    int NameCase() const;
    void SetNameCase(int v);
    // Default transfer type: 0 Auto, 1 Binary, 2 ASCII. Setting any other
    // value chooses ASCII.
    int TransferType() const;
    void SetTransferType(int v);

    // "Connect", or "Add" / "Save" while the site manager uses the dialog.
    QString OkCaption() const;
    void SetOkCaption(const QString& caption);

    // "Help": opens the given help page.
    std::function<void(int page)> OnHelp;
    static constexpr int HelpPage = 82;
    void HelpButtonClick();

    void accept() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QTabWidget* m_pages;
    QLineEdit* m_caption;
    QLineEdit* m_host;
    QLineEdit* m_name;
    QLineEdit* m_pass;
    QLineEdit* m_remoteDir;
    QLineEdit* m_port;
    QCheckBox* m_multiThread;
    QCheckBox* m_passive;
    QRadioButton* m_noCase;
    QRadioButton* m_lowerCase;
    QRadioButton* m_upperCase;
    QRadioButton* m_auto;
    QRadioButton* m_ascii;
    QRadioButton* m_binary;
    QPushButton* m_ok;
};
