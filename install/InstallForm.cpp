/*
 * Runs the setup wizard, which both installs and uninstalls. Its three pages share one area: Next
 * leads from the welcome to the folder page and from there into RunInstall(), which works
 * synchronously in the GUI thread while the zipper's callbacks move the progress bars. A first
 * argument "u" makes FormShow() queue RunUninstall() instead, which works on the folder the
 * running installer lies in. Questions and messages go through m_prompt, and m_committed tells the
 * close handling whether leaving still needs a confirmation.
 */
#include "InstallForm.h"

#include "DesktopMenu.h"
#include "InstallList.h"
#include "InstallPrompt.h"
#include "InstallSettings.h"
#include "LibraryCheck.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Also the last part of DefaultFolder(), so a change here moves the default installation folder.
const char* const kProduct = "Zar AVA Ruvude ZO";
const char* const kWelcomeStep = "Welcome to Zar AVA Ruvude ZO Installation";

// The picture at the right of the header band: the two panes of the client
// with a file going each way.
QPixmap HeaderPicture()
{
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#1d4f91"));
    p.drawRoundedRect(QRectF(2, 6, 44, 36), 4, 4);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5, 12, 18, 27));
    p.drawRect(QRectF(25, 12, 18, 27));
    // x0 is the tail and s the direction, and both arrows end at x = 24, the middle of the
    // picture. The right one starts at 8 with y = 18: its shaft covers 18 to 24, its head 14 to
    // 28, and the tip is at 8 + 16 = 24, 21.
    auto arrow = [&](QColor colour, bool right, qreal y) {
        const qreal s = right ? 1 : -1, x0 = right ? 8 : 40;
        QPainterPath a;
        a.moveTo(x0, y);
        a.lineTo(x0 + s * 10, y);
        a.lineTo(x0 + s * 10, y - 4);
        a.lineTo(x0 + s * 16, y + 3);
        a.lineTo(x0 + s * 10, y + 10);
        a.lineTo(x0 + s * 10, y + 6);
        a.lineTo(x0, y + 6);
        a.closeSubpath();
        p.setBrush(colour);
        p.drawPath(a);
    };
    arrow(QColor("#2e9e44"), true, 18);
    arrow(QColor("#e07a1f"), false, 28);
    return pm;
}

// For an installation every user runs: what is created meanwhile is readable
// (and, for programs and folders, usable) by all, whatever root's umask.
struct TUmask {
    // umask() can only be read by setting it, so 022 is put in first and the old value goes back
    // at once when forAll is false. With 022 a file asked for as 666 becomes 644 and a folder
    // asked for as 777 becomes 755.
    explicit TUmask(bool forAll) : Old(umask(022)) { if (!forAll) umask(Old); }
    ~TUmask() { umask(Old); }
    mode_t Old;
};

QPushButton* Button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace

// m_prompt takes its pointer from m_ownPrompt, so m_ownPrompt must be declared before it in the
// class. mid(1) drops the program name, which leaves a possible "u" as the first argument.
TInstallForm::TInstallForm(QWidget* parent)
    : QWidget(parent)
    , m_ownPrompt(std::make_unique<TQtInstallPrompt>(this))
    , m_prompt(m_ownPrompt.get())
    , m_arguments(QCoreApplication::arguments().mid(1))
    , m_installerPath(QCoreApplication::applicationFilePath())
{
    setObjectName("InstallForm");
    setWindowTitle("Install Zar AVA Ruvude ZO");
    setWindowIcon(QIcon(HeaderPicture()));
    setFixedSize(464, 322);

    // Both hooks can be replaced or emptied. RunInstall() takes an empty CheckLibraries as nothing
    // missing, and without StartProgram it starts nothing.
    CheckLibraries = [](const QStringList& programs) { return LibraryCheck::Missing(programs); };
    StartProgram = [](const QString& program, const QString& dir) {
        return QProcess::startDetached(program, {}, dir);
    };

    auto* header = new QFrame(this);
    header->setObjectName("HeaderPanel");
    header->setGeometry(0, 0, 464, 57);
    header->setAutoFillBackground(true);
    QPalette pal = header->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    header->setPalette(pal);
    auto* product = new QLabel(kProduct, header);
    product->setObjectName("ProductLabel");
    QFont serif("Serif");
    serif.setStyleHint(QFont::Serif);
    serif.setPointSize(16);
    serif.setBold(true);
    product->setFont(serif);
    product->setGeometry(12, 4, 380, 28);
    m_stepInfo = new QLabel(header);
    m_stepInfo->setObjectName("llStepInfo");
    m_stepInfo->setGeometry(28, 34, 360, 18);
    auto* picture = new QLabel(header);
    picture->setObjectName("HeaderImage");
    picture->setPixmap(HeaderPicture());
    picture->setGeometry(404, 4, 48, 48);
    auto* headerLine = new QFrame(this);
    headerLine->setFrameShape(QFrame::HLine);
    headerLine->setFrameShadow(QFrame::Sunken);
    headerLine->setGeometry(0, 57, 464, 2);

    auto* area = new QWidget(this);
    area->setObjectName("InstallPanel");
    area->setGeometry(0, 60, 464, 212);

    // Welcome.
    m_pages[pgWelcome] = new QWidget(area);
    m_pages[pgWelcome]->setObjectName("Panel2");
    m_memo = new QPlainTextEdit(m_pages[pgWelcome]);
    m_memo->setObjectName("Memo1");
    m_memo->setReadOnly(true);
    m_memo->setPlainText(QStringList{
        "The Vur Azedoro Zaziva will complete the installation of Zar AVA Ruvude ZO on your ",
        "computer. ",
        "",
        "Zar AVA Ruvude ZO is a two-pane FTP client with a site manager, projects, a scheduler and a small "
        "HTML editor.",
        "",
        "The programs are copied into a folder you choose; the menu group \"Zaz / Ruz IVE Darezi\" gets "
        "entries to start them and to uninstall them again. Close the other programs of Zar AVA Ruvude ZO "
        "before you go on.",
        "",
        "To continue, click Next."}.join('\n'));
    auto* welcomeLayout = new QVBoxLayout(m_pages[pgWelcome]);
    welcomeLayout->setContentsMargins(16, 12, 16, 8);
    welcomeLayout->addWidget(m_memo);

    // Folder.
    m_pages[pgFolder] = new QWidget(area);
    m_pages[pgFolder]->setObjectName("Panel3");
    auto* dirLabel = new QLabel("Select Directory", m_pages[pgFolder]);
    dirLabel->setObjectName("DirLabel");
    m_editDir = new QLineEdit(m_pages[pgFolder]);
    m_editDir->setObjectName("EditDir");
    dirLabel->setBuddy(m_editDir);
    auto* browse = Button(m_pages[pgFolder], "BrowseDirButton", "...");
    browse->setToolTip("Browse");
    browse->setFixedWidth(32);
    connect(browse, &QPushButton::clicked, this, &TInstallForm::BrowseDirButtonClick);
    auto* folderLayout = new QVBoxLayout(m_pages[pgFolder]);
    folderLayout->setContentsMargins(24, 28, 24, 8);
    folderLayout->addWidget(dirLabel);
    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(m_editDir);
    dirRow->addWidget(browse);
    folderLayout->addLayout(dirRow);
    auto* dirHint = new QLabel("The folder is created when it does not exist. Files of an earlier "
                               "installation in it are replaced.",
                               m_pages[pgFolder]);
    dirHint->setWordWrap(true);
    folderLayout->addSpacing(8);
    folderLayout->addWidget(dirHint);
    folderLayout->addStretch();

    // Progress.
    m_pages[pgProgress] = new QWidget(area);
    m_pages[pgProgress]->setObjectName("Panel5");
    m_fileLabel = new QLabel(m_pages[pgProgress]);
    m_fileLabel->setObjectName("FileLabel");
    m_fileBar = new QProgressBar(m_pages[pgProgress]);
    m_fileBar->setObjectName("ProgressBar1");
    m_totalBar = new QProgressBar(m_pages[pgProgress]);
    m_totalBar->setObjectName("ProgressBar2");
    for (QProgressBar* bar : {m_fileBar, m_totalBar})
        bar->setRange(0, 100), bar->setValue(0);
    auto* progressLayout = new QVBoxLayout(m_pages[pgProgress]);
    progressLayout->setContentsMargins(24, 28, 24, 8);
    progressLayout->addWidget(m_fileLabel);
    progressLayout->addWidget(m_fileBar);
    progressLayout->addSpacing(12);
    progressLayout->addWidget(new QLabel("Total", m_pages[pgProgress]));
    progressLayout->addWidget(m_totalBar);
    progressLayout->addStretch();

    // The pages lie on top of each other in the same rectangle, so they all start hidden and
    // ShowPage() lets one through.
    for (QWidget* page : m_pages) {
        page->setGeometry(area->rect());
        page->hide();
    }

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(8, 276, 448, 2);
    m_back = Button(this, "BackButton", "<< Back");
    m_next = Button(this, "NextButton", "Next >>");
    m_exit = Button(this, "ExitButton", "Cancel");
    m_back->setGeometry(200, 287, 80, 25);
    m_next->setGeometry(288, 287, 80, 25);
    m_exit->setGeometry(376, 287, 80, 25);
    m_back->setEnabled(false);
    connect(m_back, &QPushButton::clicked, this, &TInstallForm::BackButtonClick);
    connect(m_next, &QPushButton::clicked, this, &TInstallForm::NextButtonClick);
    connect(m_exit, &QPushButton::clicked, this, &TInstallForm::ExitButtonClick);
    // Enter goes on, Escape cancels, as in any wizard.
    for (auto key : {Qt::Key_Return, Qt::Key_Enter})
        connect(new QShortcut(key, this), &QShortcut::activated, this, [this] {
            // The buttons are hidden while RunInstall() works, so this test keeps Enter from
            // starting a second run; the one for Escape below does the same for cancelling.
            if (m_next->isVisible() && m_next->isEnabled())
                m_next->click();
        });
    connect(new QShortcut(Qt::Key_Escape, this), &QShortcut::activated, this, [this] {
        if (m_exit->isVisible())
            m_exit->click();
    });

    m_zipper.OnFilePercentDone = [this](TZipper& z, int percent) {
        m_fileLabel->setText(z.CurrentName());
        ZipperPercent(m_fileBar, percent);
    };
    m_zipper.OnTotalPercentDone = [this](TZipper&, int percent) { ZipperPercent(m_totalBar, percent); };
}

TInstallForm::~TInstallForm() = default;

// The form does not own the prompt it is given, so that must stay alive as long as it is set. Null
// brings back the form's own.
void TInstallForm::SetPrompt(IInstallPrompt* prompt) { m_prompt = prompt ? prompt : m_ownPrompt.get(); }

QString TInstallForm::DefaultFolder()
{
    const QString tail = QStringLiteral("/Zaz/") + kProduct;
    return geteuid() == 0 ? "/opt" + tail : QDir::homePath() + "/.local/opt" + tail;
}

// Returns an empty string for anything unusable, which callers must test. With the home folder
// /home/u, "~/zaz/" becomes "/home/u/zaz": mid(1) keeps the slash and cleanPath() drops the last
// one. "~name/zaz" is not expanded and fails as a relative path, and a control character inside
// the text is refused as well.
QString TInstallForm::ChosenFolder() const
{
    QString text = m_editDir->text().trimmed();
    if (text == "~" || text.startsWith("~/"))
        text = QDir::homePath() + text.mid(1);
    for (QChar c : text)
        if (c.category() == QChar::Other_Control)
            return {};
    if (text.isEmpty() || !QDir::isAbsolutePath(text))
        return {};
    return QDir::cleanPath(text);
}

// The page value doubles as the index into m_pages. Step text and button captions are not touched
// here; each caller sets those to match.
void TInstallForm::ShowPage(TPage page)
{
    m_page = page;
    for (int i = 0; i < 3; ++i)
        m_pages[i]->setVisible(i == page);
    if (page == pgFolder)
        m_editDir->setFocus();
    else if (page == pgWelcome)
        m_next->setFocus();
}

void TInstallForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A later show must not run FormShow() again, which would reset the folder and page and could
    // queue another uninstall.
    if (m_shown)
        return;
    m_shown = true;
    // On a free area of 1920 x 1080 the centres are (959, 539) and (231, 160), which puts the 464
    // x 322 window at (728, 379).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormShow();
}

void TInstallForm::FormShow()
{
    m_committed = false;
    m_editDir->setText(DefaultFolder());
    m_stepInfo->setText(kWelcomeStep);
    ShowPage(pgWelcome);
    // The zero timer lets showEvent() return first, so the uninstall question comes from the event
    // loop and not from inside the show.
    if (!m_arguments.isEmpty() && m_arguments.first() == "u")
        QTimer::singleShot(0, this, &TInstallForm::RunUninstall);
}

void TInstallForm::NextButtonClick()
{
    m_back->setEnabled(true);
    if (m_page == pgWelcome) {
        ShowPage(pgFolder);
        m_stepInfo->setText("Select directory");
        m_next->setText("Copy >>");
    } else if (m_page == pgFolder) {
        if (ChosenFolder().isEmpty()) {
            m_prompt->Message("Please enter the full path of a folder, for example " + DefaultFolder() + ".",
                              "Select Directory", false);
            return;
        }
        ShowPage(pgProgress);
        // RunInstall() brings the buttons back only when libraries are missing, since that is the
        // one failure that returns to the folder page.
        for (QPushButton* b : {m_back, m_next, m_exit})
            b->hide();
        m_stepInfo->setText("Install...");
        RunInstall();
    }
}

void TInstallForm::BackButtonClick()
{
    // Only the folder page has a page before it; elsewhere the click does nothing.
    if (m_page != pgFolder)
        return;
    ShowPage(pgWelcome);
    m_stepInfo->setText(kWelcomeStep);
    m_next->setText("Next >>");
}

void TInstallForm::BrowseDirButtonClick()
{
    // An unusable entry gives an empty folder, which does not exist, so browsing then starts at
    // home.
    const QString start = QFileInfo(ChosenFolder()).exists() ? ChosenFolder() : QDir::homePath();
    const QString dir = m_prompt->FolderName("Select Directory", start);
    if (!dir.isEmpty())
        m_editDir->setText(QDir::toNativeSeparators(dir));
}

void TInstallForm::ExitButtonClick() { close(); }

// m_committed is tested first, so closing after the unpacking or during an uninstall asks nothing.
// Every way of closing gets here through closeEvent(), the Cancel button included.
bool TInstallForm::FormCloseQuery()
{
    return m_committed || m_prompt->Message("Do you really want to exit?", "Attention", true);
}

void TInstallForm::closeEvent(QCloseEvent* event)
{
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

void TInstallForm::ZipperPercent(QProgressBar* bar, int percent)
{
    // A repeated percentage is dropped before the event processing, which would otherwise run on
    // each report. The processing lets the window repaint during the synchronous unpacking, while
    // mouse and key input waits until later, so no button can act in the middle of it.
    if (bar->value() == percent)
        return;
    bar->setValue(percent);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TInstallForm::InstallFailed(const QString& text)
{
    m_stepInfo->setText("Install...");
    m_prompt->Message(text, "Error!", false);
}

// An empty result means either no ELF file in the archive or a failed unpacking; RunInstall()
// tells them apart by ErrorText(). ReadEntries() must have succeeded before this call.
QStringList TInstallForm::ProgramsToCheck(const QString& scratch)
{
    // The programs of the archive (ELF files) are unpacked into a scratch
    // folder first, so nothing is installed when they could not start.
    QStringList elf;
    // Names ending in a slash are folders. The magic is written as two literals because E is a hex
    // digit and would otherwise be read as part of the \x7f escape.
    for (const QString& name : m_zipper.Entries())
        if (!name.endsWith('/') && m_zipper.Peek(name, 4).startsWith("\x7f" "ELF"))
            elf << name;
    const bool ok = m_zipper.UnZipTo(scratch, [&](const QString& name) { return elf.contains(name); });
    QStringList programs;
    for (const QString& name : elf)
        programs << QDir::cleanPath(scratch + '/' + name);
    return ok ? programs : QStringList();
}

// A destination that is a folder gets the source's file name: /tmp/Install copied to /opt/zaz goes
// to /opt/zaz/Install. Canonical paths resolve symbolic links, so the same file is recognised
// under two names; a target that does not exist yet has an empty one and so differs from an
// existing source.
bool TInstallForm::CopyFileTo(const QString& source, const QString& destination, QString& error)
{
    QString target = QFileInfo(destination).absoluteFilePath();
    if (QFileInfo(target).isDir())
        target += '/' + QFileInfo(source).fileName();
    // Reinstalling from the installed copy: the file is already in place.
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return true;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot open \"%1\": %2").arg(source, in.errorString());
        return false;
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("Cannot create \"%1\": %2").arg(target, out.errorString());
        return false;
    }
    QByteArray block;
    // A block shorter than 8192 ends the loop: 20000 bytes arrive as 8192, 8192 and 3616. With
    // exactly 16384 bytes a third, empty read ends it, and writing nothing returns 0, which
    // matches its size.
    do {
        block = in.read(8192);
        if (out.write(block) != block.size()) {
            error = QStringLiteral("Cannot write \"%1\": %2").arg(target, out.errorString());
            return false;
        }
    } while (block.size() == 8192);
    // A read error also shows up as a short block, so it is checked before commit(). Without the
    // commit the temporary file is dropped and an existing target stays.
    if (in.error() != QFileDevice::NoError || !out.commit()) {
        error = QStringLiteral("Cannot copy \"%1\" to \"%2\".").arg(source, target);
        return false;
    }
    // The new file does not inherit the source's mode, and the installer copy needs its execute
    // permission to run the uninstall later.
    QFile(target).setPermissions(in.permissions());
    return true;
}

// Returns true only when every step through the settings is done. A failing step ends the run with
// a message, and what earlier steps wrote stays. The library check comes before anything is put
// into the chosen folder.
bool TInstallForm::RunInstall()
{
    const QString dir = ChosenFolder();
    if (dir.isEmpty()) {
        InstallFailed("The folder \"" + m_editDir->text() + "\" is not a full path.");
        return false;
    }
    // An archive given without a folder is looked for beside the installer
    // first, then in the current folder.
    if (!QFileInfo(m_zipper.ZipName()).isAbsolute()) {
        // If no such file lies beside the installer, the relative name is kept and so refers to
        // the current folder.
        const QString beside = QFileInfo(m_installerPath).absolutePath() + '/' + m_zipper.ZipName();
        if (QFileInfo::exists(beside))
            m_zipper.SetZipName(beside);
    }
    if (!m_zipper.ReadEntries()) {
        InstallFailed(m_zipper.ErrorText());
        return false;
    }
    {
        // The block ends the life of the scratch folder, so its copies are deleted before the real
        // unpacking starts.
        QTemporaryDir scratch;
        const QStringList programs = ProgramsToCheck(scratch.path());
        if (programs.isEmpty() && !m_zipper.ErrorText().isEmpty()) {
            InstallFailed(m_zipper.ErrorText());
            return false;
        }
        const QStringList missing = CheckLibraries ? CheckLibraries(programs) : QStringList();
        if (!missing.isEmpty()) {
            m_prompt->Message(LibraryCheck::Report(missing), "Error!", false);
            // Nothing was installed: back to the folder page to try again.
            for (QPushButton* b : {m_back, m_next, m_exit})
                b->show();
            ShowPage(pgFolder);
            m_stepInfo->setText("Select directory");
            return false;
        }
    }

    // 1. Unpack.
    m_zipper.SetDestDir(dir);
    // Lives until the function returns, so the installer copy and the list of files are created
    // under it as well as the unpacked files.
    const TUmask forAll(m_menuRoots.AllUsers);
    if (!m_zipper.UnZip()) {
        InstallFailed(m_zipper.ErrorText());
        return false;
    }
    // The folder now holds an installation, so closing no longer asks, even if a later step fails.
    m_committed = true;
    // Shared by the steps below. DesktopMenu::Create() needs it empty on entry to report a missing
    // icon.
    QString error;
    // 2.-4. The menu group with its entries and icons.
    if (!DesktopMenu::Create(dir, m_menuRoots, error)) {
        InstallFailed(error);
        return false;
    }
    // 5. The installer itself, so the installation can be removed later.
    if (!CopyFileTo(m_installerPath, dir, error)) {
        InstallFailed(error);
        return false;
    }
    // 6. The list of installed files; the installer copy belongs to it.
    QStringList entries = m_zipper.Entries();
    const QString installerName = QFileInfo(m_installerPath).fileName();
    if (!entries.contains(installerName))
        entries << installerName;
    if (!InstallList::Write(dir, entries, error)) {
        InstallFailed(error);
        return false;
    }
    // 7.-8. The uninstall entry and the program's path.
    InstallSettings::WriteUninstallEntry(dir + '/' + installerName + " u");
    // RunUninstall() compares this value with its own folder plus "/RovEVU", so both places must
    // build the path alike.
    InstallSettings::WriteProgramPath(dir + "/RovEVU");

    // 9. Offer to start the client.
    m_fileLabel->setText("Done.");
    // The question comes first, and the program is started only on a yes. A failed start is
    // reported, but the installation still counts as done.
    if (m_prompt->Message("Installation complete. Run Zar AVA Ruvude ZO?", "Attention", true) && StartProgram &&
        !StartProgram(dir + "/RovEVU", dir))
        m_prompt->Message("Cannot start \"" + dir + "/RovEVU\".", "Error!", false);
    // 10.
    close();
    return true;
}

// m_committed is set at once so that each close() below passes without the exit question. The
// folder comes from the running installer's own path, which is why RunInstall() copies the
// installer there.
void TInstallForm::RunUninstall()
{
    m_committed = true;
    if (!m_prompt->Message(QStringLiteral("You really want to remove %1?").arg(kProduct), "Attention", true)) {
        close();
        return;
    }
    const QString dir = QFileInfo(m_installerPath).absolutePath();
    QStringList entries;
    if (!InstallList::Read(dir, entries)) {
        // Without the list nothing here is known to be ours: remove nothing.
        m_prompt->Message(QStringLiteral("\"install.dat\" cannot be read in \"%1\", so nothing was removed.").arg(dir),
                          QStringLiteral("%1!").arg(kProduct), false);
        close();
        return;
    }
    const InstallList::TRemoval removal = InstallList::Remove(dir, entries);
    DesktopMenu::Remove(m_menuRoots);
    InstallSettings::RemoveUninstallEntry();
    // The stored path may belong to another installation in a different folder, and then it has to
    // stay.
    if (InstallSettings::ProgramPath() == dir + "/RovEVU")
        InstallSettings::RemoveProgramPath();

    QString text = "Uninstalling is completed.";
    if (!removal.Failed.isEmpty())
        text += "\n\nThese files could not be removed:\n  " + removal.Failed.join("\n  ");
    if (!removal.Left.isEmpty()) {
        // Keeps the message short: of 25 files left, 20 are named and "... and 5 more" follows;
        // with 20 or fewer the extra line is not added.
        QStringList shown = removal.Left.mid(0, 20);
        if (removal.Left.size() > shown.size())
            shown << QStringLiteral("... and %1 more").arg(removal.Left.size() - shown.size());
        text += QStringLiteral("\n\nThese files were not installed by the installer and stay in \"%1\":\n  ").arg(dir) +
                shown.join("\n  ");
    }
    m_prompt->Message(text, QStringLiteral("%1!").arg(kProduct), false);
    close();
}
