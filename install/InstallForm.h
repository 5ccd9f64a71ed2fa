#pragma once

// The installer's wizard: a welcome page, the choice of folder, and the
// progress of unpacking; started with the single argument "u" it removes an
// installation instead.

#include "DesktopMenu.h"
#include "Zipper.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class IInstallPrompt;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class TInstallForm : public QWidget {
    Q_OBJECT
public:
    explicit TInstallForm(QWidget* parent = nullptr);
    ~TInstallForm() override;

    // Seams: the questions, the command-line arguments (without the program
    // name), the running installer's path, the check of the programs'
    // libraries and the start of the client.
    void SetPrompt(IInstallPrompt* prompt);
    void SetArguments(const QStringList& arguments) { m_arguments = arguments; }
    void SetInstallerPath(const QString& path) { m_installerPath = path; }
    QString InstallerPath() const { return m_installerPath; }
    std::function<QStringList(const QStringList& programs)> CheckLibraries;
    std::function<bool(const QString& program, const QString& workingDir)> StartProgram;
    // Where the menu group goes (and is removed from): DesktopMenu::DefaultRoots()
    // unless set. An installation for all users also leaves every file it
    // unpacks readable by all, whatever the umask.
    void SetMenuRoots(const DesktopMenu::TRoots& roots) { m_menuRoots = roots; }
    const DesktopMenu::TRoots& MenuRoots() const { return m_menuRoots; }

    TZipper& Zipper() { return m_zipper; }
    bool Committed() const { return m_committed; }

    // The folder proposed at first: /opt/Zaz/... for root, ~/.local/opt/Zaz/... otherwise.
    static QString DefaultFolder();
    // The folder typed in EditDir as an absolute path ("~" expanded); empty
    // when it cannot be one.
    QString ChosenFolder() const;

    void FormShow();
    void NextButtonClick();
    void BackButtonClick();
    void BrowseDirButtonClick();
    void ExitButtonClick();
    bool FormCloseQuery();
    // True when everything was installed.
    bool RunInstall();
    void RunUninstall();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum TPage { pgWelcome, pgFolder, pgProgress };
    void ShowPage(TPage page);
    void InstallFailed(const QString& text);
    bool CopyFileTo(const QString& source, const QString& destination, QString& error);
    QStringList ProgramsToCheck(const QString& scratch);
    void ZipperPercent(QProgressBar* bar, int percent);

    TZipper m_zipper;
    std::unique_ptr<IInstallPrompt> m_ownPrompt;
    IInstallPrompt* m_prompt = nullptr;
    QStringList m_arguments;
    QString m_installerPath;
    DesktopMenu::TRoots m_menuRoots = DesktopMenu::DefaultRoots();
    bool m_committed = false;
    bool m_shown = false;
    TPage m_page = pgWelcome;

    QLabel* m_stepInfo = nullptr;
    QWidget* m_pages[3] = {};
    QPlainTextEdit* m_memo = nullptr;
    QLineEdit* m_editDir = nullptr;
    QProgressBar* m_fileBar = nullptr;
    QProgressBar* m_totalBar = nullptr;
    QLabel* m_fileLabel = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_exit = nullptr;
};
