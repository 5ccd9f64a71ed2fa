#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QTabWidget;

// "Easy connect": an address, a user name and a password. The connect flow
// splits the address with SplitUrl and copies the parts into the server
// dialog before it connects.
class TEasyForm : public QDialog {
    Q_OBJECT
public:
    explicit TEasyForm(QWidget* parent = nullptr);

    // Centres the dialog over the main window and puts the caret into the address.
    void FormShow();

    QString Url() const;
    void SetUrl(const QString& v);
    QString UserName() const;
    void SetUserName(const QString& v);
    QString Password() const;
    void SetPassword(const QString& v);

    // Splits an address such as "ftp://host/pub/dir/file.txt":
    // everything up to and including the first "//" goes (nothing when there
    // is none); the host is the text up to the next "/" (or all of the rest);
    // the remote folder is every following piece up to and including its "/",
    // in order, plus a last piece without "/" only when it has no "." (a
    // piece with "." names a file). "pub/dir/file.txt" gives "pub/dir/",
    // "pub/dir" gives "pub/dir".
    // The host is given without the user and password and without the port.
    static void SplitUrl(const QString& url, QString& host, QString& remoteDir);

    // The whole address as RFC 1738 writes it:
    // ftp://user:password@host:port/path. User, password and path are
    // percent-decoded; an IPv6 host is written in brackets. A port that is
    // not a number from 1 to 65535 throws std::invalid_argument.
    struct TAddress {
        QString Host;
        QString Port;     // empty when the address names none
        QString User;     // valid when HasUser
        QString Password; // valid when HasPassword
        bool HasUser = false;
        bool HasPassword = false;
        QString RemoteDir;
    };
    static TAddress ParseUrl(const QString& url);

    std::function<void(int page)> OnHelp;
    static constexpr int HelpPage = 44;
    void HelpButtonClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    QTabWidget* m_pages;
    QLineEdit* m_url;
    QLineEdit* m_name;
    QLineEdit* m_pass;
};
