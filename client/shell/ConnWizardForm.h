#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// The values the wizard collects for a new site-manager server.
struct TConnWizardValues {
    QString Caption;  // LabelEdit
    QString HostName; // ServerNameEdit
    QString UserName; // UserNameEdit
    QString Password; // PassEdit
    QString Group;    // the chosen group's text; empty when there is none
};

// "Connection wizard": three pages that ask for a label and host, the login,
// and the group (a top-level folder of the site manager) of a new server.
//
// The wizard does not see the server tree. The main window gives it:
//  - the group list: the captions of the top-level folders in tree order,
//    either put in with SetGroups before the wizard is shown, or through
//    Groups, which the wizard then calls whenever it fills the list (each
//    time it is shown and after "New group").
//  - OnNewGroup: appends a top-level folder with that caption to the tree at
//    once (it stays even when the wizard is cancelled). Without Groups it
//    refills the list itself with SetGroups.
//  After "New group" the wizard chooses the new group.
//  - MailAddress: the e-mail address of the options, the password that
//    "Anonymous" fills in.
// After the wizard has closed, Finished() tells whether "Finish" was pressed
// and Values() gives the texts for the new record.
class TConnWizardForm : public QDialog {
    Q_OBJECT
public:
    explicit TConnWizardForm(QWidget* parent = nullptr);

    std::function<QStringList()> Groups;
    std::function<void(const QString& caption)> OnNewGroup;
    std::function<QString()> MailAddress;
    // Asked when "Finish" is pressed; false keeps the wizard open with what
    // was typed (the callback tells the user why).
    std::function<bool(const TConnWizardValues& values)> OnFinish;

    // Empties the fields and goes to the first page, for a new server.
    void Clear();

    // Fills the group list and chooses its first entry.
    void SetGroups(const QStringList& groups);
    bool Finished() const { return m_finished; }
    TConnWizardValues Values() const;

    // Page 1 (index 0) to page 3 (index 2).
    int CurrentPage() const;

    // Handlers, public so that the main window and tests can drive them.
    void FormShow();
    void NextBtnClick();
    void BackBtnClick();
    void NewGroupClick();
    void LoadPicture();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ShowPage(int index);
    void AnonimToggled(bool down);
    void CredentialsChanged();
    void ShowPassToggled(bool down);

    QLabel* m_picture;
    QStackedWidget* m_pages;
    QLineEdit* m_label;
    QLineEdit* m_server;
    QLineEdit* m_user;
    QLineEdit* m_pass;
    QPushButton* m_anonim;
    QPushButton* m_showPass;
    QComboBox* m_groups;
    QPushButton* m_back;
    QPushButton* m_next;
    bool m_finished = false;
    bool m_fillingAnonymous = false;
};
