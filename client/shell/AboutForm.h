#pragma once

#include <QDialog>

#include <functional>

// The About box: program name and version, "Home Page", "E-Mail" and "OK".
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);

    // The same commands as the Help menu's "Home Page" and "E-Mail".
    std::function<void()> OnHomePage;
    std::function<void()> OnMail;

    // "Version " and the application's version (or the program's own).
    static QString VersionText();

    void FormShow();
    void HomePageButtonClick();
    void MailButtonClick();

protected:
    void showEvent(QShowEvent* e) override;
};
