#pragma once

#include "FtpAddress.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QTabWidget;

// "Easy connect": an address, a user name and a password. The connect flow
// reads the address with TFtpAddress and copies the parts into the server
// dialog before it connects. A password never stays readable in the address
// field: an address holding "user:password@" (given on the command line or
// typed) has them moved into the name and the masked password field.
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

    // Splits an address such as "ftp://host/pub/dir/file.txt" into the host
    // and the remote folder ("pub/dir/"), as TFtpAddress reads it.
    static void SplitUrl(const QString& url, QString& host, QString& remoteDir);

    // The whole address, as TFtpAddress reads it:
    // scheme://user:password@host:port/path. A port that is not a number
    // from 1 to 65535, or a scheme this program does not speak, throws
    // std::invalid_argument.
    using TAddress = TFtpAddress;
    static TAddress ParseUrl(const QString& url);

    std::function<void(int page)> OnHelp;
    static constexpr int HelpPage = 44;
    void HelpButtonClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    // Moves a "user:password@" of the address into the name and password fields.
    void MoveLoginToFields();

    QTabWidget* m_pages;
    QLineEdit* m_url;
    QLineEdit* m_name;
    QLineEdit* m_pass;
};
